#include "services/excel_service.h"

#include "database/app_database.h"
#include "database/field_limits.h"
#include "database/rows.h"
#include "platform/clock.h"
#include "platform/disk_space.h"
#include "platform/durable_files.h"
#include "platform/file_dialogs.h"
#include "platform/protected_files.h"
#include "platform/temp_files.h"
#include "services/backup_sheets.h"
#include "services/import_cells.h"
#include "services/import_checks.h"
#include "services/row_pipe.h"
#include "services/safety_copy.h"
#include "services/workbook_layout.h"
#include "services/xlsx_reader.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <QUuid>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

using namespace import_cells;
using import_checks::RowRefusal;

QString ImportResult::summary() const
{
    QString s = QStringLiteral("%1 records imported").arg(imported);
    if (skipped > 0)
        s += QStringLiteral(", %1 skipped").arg(skipped);
    if (!errors.isEmpty())
        s += QStringLiteral(", %1 errors").arg(errors.size());
    if (!warnings.isEmpty())
        s += QStringLiteral(", %1 warnings").arg(warnings.size());
    return s;
}

QString ExcelService::suggestedFileName(const QDateTime& at)
{
    return QStringLiteral("Quenvale_Backup_") + at.toString(QStringLiteral("yyyyMMdd_HHmm")) + QStringLiteral(".xlsx");
}

QString ExcelService::dialogTitle(ImportMode mode)
{
    switch (mode) {
    case ImportMode::Append: return QStringLiteral("Select Backup / Migration File");
    case ImportMode::Restore: return QStringLiteral("Select Backup File to Restore");
    case ImportMode::Merge:
    case ImportMode::Overwrite: break;
    }
    return QStringLiteral("Select Backup File");
}

namespace {

// Reports progress at most once per thousandth, so a 100,000-row sheet does not flood the screen.
class ProgressMeter {
public:
    ProgressMeter(const BackupProgress& fn, qint64 total)
        : m_fn(fn)
        , m_total(std::max<qint64>(total, 1))
    {
    }
    void at(qint64 done)
    {
        if (!m_fn)
            return;
        const qint64 permille = std::min<qint64>(1000, done * 1000 / m_total);
        if (permille != m_last) {
            m_last = permille;
            m_fn(std::min(done, m_total), m_total);
        }
    }

private:
    const BackupProgress& m_fn;
    qint64 m_total;
    qint64 m_last = -1;
};

// ---------------------------------------------------------------------------------------------
// Export.

class WorkbookWriter {
public:
    // The library's temporary files (every sheet, while it is written) go beside the workbook:
    // a full temporary folder elsewhere must not cut the sheets short unseen.
    explicit WorkbookWriter(const QString& path)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        m_tmpdir = QFile::encodeName(QFileInfo(path).absolutePath());
        options.tmpdir = m_tmpdir.data();
        m_path = QFile::encodeName(path);
        m_wb = workbook_new_opt(m_path.constData(), &options);
        if (!m_wb)
            throw std::runtime_error(QStringLiteral("The workbook %1 could not be started.").arg(path).toStdString());
        m_header = workbook_add_format(m_wb);
        format_set_bold(m_header);
        format_set_pattern(m_header, LXW_PATTERN_SOLID);
        format_set_bg_color(m_header, 0x7B1FA2);
        format_set_font_color(m_header, 0xFFFFFF);
    }
    ~WorkbookWriter()
    {
        if (m_wb)
            workbook_close(m_wb); // only after a failure; the file is thrown away
    }
    WorkbookWriter(const WorkbookWriter&) = delete;
    WorkbookWriter& operator=(const WorkbookWriter&) = delete;

    lxw_workbook* workbook() const { return m_wb; }
    lxw_format* headerFormat() const { return m_header; }

    void close()
    {
        lxw_error err = LXW_NO_ERROR;
        int cause = 0;
        {
            // The library prints its own diagnostics (source files, zip internals) on stderr;
            // the failure is told once, in our words, below.
            const int saved = ::dup(STDERR_FILENO);
            const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (saved >= 0 && null >= 0)
                ::dup2(null, STDERR_FILENO);
            errno = 0;
            err = workbook_close(m_wb);
            cause = errno;
            if (saved >= 0 && null >= 0)
                ::dup2(saved, STDERR_FILENO);
            if (null >= 0)
                ::close(null);
            if (saved >= 0)
                ::close(saved);
        }
        m_wb = nullptr;
        if (err == LXW_NO_ERROR)
            return;
        const QString folder = QDir::toNativeSeparators(QFileInfo(QFile::decodeName(m_path)).absolutePath());
        if (cause == ENOSPC || cause == EDQUOT || cause == EFBIG)
            throw std::runtime_error(QStringLiteral("The backup could not be written: the disk holding the folder %1 "
                                                    "is full. Free some space on it and try again.")
                                         .arg(folder)
                                         .toStdString());
        throw std::runtime_error(QStringLiteral("The backup could not be written in the folder %1. Check that you may "
                                                "write there and that the disk has free space, and try again.")
                                     .arg(folder)
                                     .toStdString());
    }

private:
    QByteArray m_path;
    QByteArray m_tmpdir;
    lxw_workbook* m_wb = nullptr;
    lxw_format* m_header = nullptr;
};

void check(lxw_error err, const QString& sheet, lxw_row_t row)
{
    if (err == LXW_NO_ERROR)
        return;
    throw std::runtime_error(QStringLiteral("Row %1 of the sheet %2 could not be written: %3")
                                 .arg(row)
                                 .arg(sheet, QString::fromUtf8(lxw_strerror(err)))
                                 .toStdString());
}

// Appends the header row and styles its cells.
void _headerRow(lxw_worksheet* ws, const backup_sheets::Sheet& sheet, lxw_format* format)
{
    for (size_t c = 0; c < sheet.columns.size(); ++c)
        check(worksheet_write_string(ws, 0, lxw_col_t(c), sheet.columns[c].header, format), sheet.name, 0);
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A stored text as a cell must hold it: a literal "_xHHHH_" would read back as the character it
// names, so it is escaped as "_x005F_xHHHH_"; control characters go as "_xHHHH_" (a NUL would
// end the text). Returns false, leaving `out` alone, when the text needs no escape.
bool escapeForCell(const char* text, int bytes, std::string& out)
{
    auto needs = [&](int i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20)
            return FieldLimits::isForbiddenControl(c);
        return c == '_' && i + 6 < bytes && text[i + 1] == 'x' && isHex(text[i + 2]) && isHex(text[i + 3]) &&
               isHex(text[i + 4]) && isHex(text[i + 5]) && text[i + 6] == '_';
    };
    int i = 0;
    while (i < bytes && !needs(i))
        ++i;
    if (i == bytes)
        return false;
    out.assign(text, size_t(i));
    for (; i < bytes; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!needs(i)) {
            out += char(c);
        } else if (c == '_') {
            out += "_x005F_";
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "_x%04X_", unsigned(c));
            out += escaped;
        }
    }
    return true;
}

// The length of UTF-8 text in UTF-16 units, the measure of a workbook cell.
qint64 utf16Length(const char* text, size_t bytes)
{
    qint64 units = 0;
    for (size_t i = 0; i < bytes; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80)
            units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The record a row stands for, as a treasurer would look it up.
QString recordName(const backup_sheets::Sheet& sheet, const SqlRow& st, lxw_row_t row)
{
    auto text = [&](int c) {
        QString t = st.text(c);
        return t.size() > 40 ? t.left(40) + QChar(0x2026) : t;
    };
    const QString table = QLatin1String(sheet.table);
    if (table == QLatin1String("transactions"))
        return QStringLiteral("the voucher \"%1\" of %2").arg(text(4), text(3));
    if (table == QLatin1String("donors"))
        return QStringLiteral("the donor with code %1").arg(text(1));
    if (table == QLatin1String("account_heads"))
        return QStringLiteral("the account head \"%1\"").arg(text(1));
    if (table == QLatin1String("regions"))
        return QStringLiteral("the region with code \"%1\"").arg(text(2));
    if (table == QLatin1String("relationships"))
        return QStringLiteral("the relationship with code \"%1\"").arg(text(1));
    if (table == QLatin1String("donor_families"))
        return QStringLiteral("the family member with code %1").arg(text(2));
    return QStringLiteral("row %1").arg(row);
}

// Writes one text cell, refusing (with the record named) a text that no workbook cell can hold.
void writeText(lxw_worksheet* ws, const backup_sheets::Sheet& sheet, const SqlRow& st, lxw_row_t row, int c,
               std::string& scratch)
{
    // SQLite ends every text it hands out with a NUL, as libxlsxwriter needs.
    const std::string_view v = st.utf8(c);
    const char* text = v.data();
    size_t bytes = v.size();
    if (bytes == 0) {
        // libxlsxwriter leaves an empty string out, which would read back as NULL: a formula
        // whose value is the empty text keeps the cell.
        check(worksheet_write_formula_str(ws, row, lxw_col_t(c), "\"\"", nullptr, ""), QLatin1String(sheet.name), row);
        return;
    }
    if (escapeForCell(text, int(bytes), scratch)) {
        text = scratch.c_str();
        bytes = scratch.size();
    }
    if (bytes > size_t(FieldLimits::kMaxText)) {
        const qint64 length = utf16Length(text, bytes);
        if (length > FieldLimits::kMaxText)
            throw std::runtime_error(
                QStringLiteral("The backup cannot be written: in the %1 sheet, the %2 (column %3) of %4 holds %5 "
                               "characters, more than the %6 a workbook cell can hold. Shorten it and export again.")
                    .arg(QLatin1String(sheet.name),
                         QString::fromLatin1(sheet.columns[size_t(c)].header).replace(QLatin1Char('_'), QLatin1Char(' ')),
                         xlsxColumnName(c), recordName(sheet, st, row), QLocale(QLocale::English).toString(length),
                         QLocale(QLocale::English).toString(FieldLimits::kMaxText))
                    .toStdString());
    }
    check(worksheet_write_string(ws, row, lxw_col_t(c), text, nullptr), QLatin1String(sheet.name), row);
}

// A whole number as plain, exact digits: a number cell while a double holds it exactly (and
// libxlsxwriter prints it without an exponent), else a text of its digits.
lxw_error writeWhole(lxw_worksheet* ws, lxw_row_t row, int c, qint64 value)
{
    constexpr qint64 kExact = qint64(1) << 53;
    if (value >= -kExact && value <= kExact)
        return worksheet_write_number(ws, row, lxw_col_t(c), double(value), nullptr);
    return worksheet_write_string(ws, row, lxw_col_t(c), QByteArray::number(value).constData(), nullptr);
}

// One sheet from one query: the columns in layout order, NULL as a blank cell. Returns the rows
// written, the header's included.
qint64 writeSheet(WorkbookWriter& w, Sql& sql, const backup_sheets::Sheet& sheet,
                  ProgressMeter& meter, qint64& done)
{
    const QString name = QString::fromLatin1(sheet.name);
    lxw_worksheet* ws = workbook_add_worksheet(w.workbook(), sheet.name);
    if (!ws)
        throw std::runtime_error(QStringLiteral("The sheet %1 could not be added.").arg(name).toStdString());
    _headerRow(ws, sheet, w.headerFormat());
    QStringList cols;
    for (const auto& c : sheet.columns)
        cols << QString::fromLatin1(c.header);
    lxw_row_t row = 1;
    std::string scratch;
    sql.forEachRow(QStringLiteral("SELECT %1 FROM %2 %3")
                       .arg(cols.join(QStringLiteral(", ")), QLatin1String(sheet.table), QLatin1String(sheet.order)),
                   {}, [&](const SqlRow& st) {
                       for (int c = 0; c < int(sheet.columns.size()); ++c) {
                           const int type = st.type(c);
                           if (type == SQLITE_NULL)
                               continue;
                           const backup_sheets::Kind kind = sheet.columns[size_t(c)].kind;
                           if (kind == backup_sheets::Kind::Whole && type == SQLITE_INTEGER)
                               check(writeWhole(ws, row, c, st.integer(c)), name, row);
                           else if (kind != backup_sheets::Kind::Text && (type == SQLITE_INTEGER || type == SQLITE_FLOAT))
                               check(worksheet_write_number(ws, row, lxw_col_t(c), st.real(c), nullptr), name, row);
                           else // a text, or a value the column's kind does not expect: kept as its text
                               writeText(ws, sheet, st, row, c, scratch);
                       }
                       ++row;
                       meter.at(++done);
                   });
    return qint64(row);
}

// The sheets, in workbook order; each reads its table with one query.
struct SheetWriter {
    WorkbookWriter& workbook;
    Sql& sql;
    ProgressMeter& meter;
    qint64& done;
    QHash<QString, qint64> rows; // sheet → rows written
    void operator()(size_t index)
    {
        const backup_sheets::Sheet& sheet = backup_sheets::all()[index];
        rows.insert(QLatin1String(sheet.name), writeSheet(workbook, sql, sheet, meter, done));
    }
};

// Reads the finished workbook back before it may replace anything: the zip's directory, every
// part against its CRC, and each sheet's rows against those written. A disk that filled up on
// the way, or a library that lost writes unseen, shows here.
void checkWritten(const QString& path, const QHash<QString, qint64>& written)
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    QString fault;
    try {
        const QHash<QString, qint64> read = XlsxReader::open(path)->checkEveryPart();
        for (auto it = written.cbegin(); it != written.cend() && fault.isEmpty(); ++it) {
            if (read.value(it.key(), -1) != it.value())
                fault = QStringLiteral("the %1 sheet holds %2 of its %3 rows")
                            .arg(it.key())
                            .arg(std::max<qint64>(read.value(it.key(), 0), 0))
                            .arg(it.value());
        }
    } catch (const XlsxError& e) {
        fault = QString::fromUtf8(e.what());
    }
    if (fault.isEmpty())
        return;
    if (diskLooksFull(path))
        throw std::runtime_error(
            QStringLiteral("The backup could not be written: the disk holding the folder %1 is "
                           "full. Free some space on it and try again; nothing was replaced.")
                .arg(folder)
                .toStdString());
    throw std::runtime_error(
        QStringLiteral("The backup written in the folder %1 did not read back whole (%2), so "
                       "nothing was replaced. Check the disk and try again.")
            .arg(folder, fault)
            .toStdString());
}

void _writeAccountHeads(SheetWriter& w) { w(0); }
void _writeRegions(SheetWriter& w) { w(1); }
void _writeRelationships(SheetWriter& w) { w(2); }
void _writeDonors(SheetWriter& w) { w(3); }
void _writeDonorFamilies(SheetWriter& w) { w(4); }
void _writeTransactions(SheetWriter& w) { w(5); }

// ---------------------------------------------------------------------------------------------
// Import.

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

NullableSlot<QString> textOrNull(const QString& s)
{
    return s.isEmpty() ? null<QString>() : NullableSlot<QString>(std::in_place, s);
}
NullableSlot<QString> textOrNull(const std::optional<QString>& s)
{
    return s ? textOrNull(*s) : null<QString>();
}
// Column I: the voucher's reference, NULL when empty or not a whole number.
NullableSlot<qint64> referenceAt(const XlsxRow& r)
{
    const auto v = import_checks::codeAt(r, 8, "reference");
    return v ? NullableSlot<qint64>(std::in_place, *v) : null<qint64>();
}

struct Context {
    Sql& sql;
    const XlsxReader& wb;
    const WorkbookLayout& layout;
    ImportResult result;
    ProgressMeter meter;
    qint64 doneBefore = 0;
    const std::function<void()>& beforeFirstWrite;
    bool written = false;

    // Every write of an import goes through here first, so the safety copy is taken only once the
    // workbook has come this far, and not at all when nothing is written.
    void aboutToWrite()
    {
        if (!written && beforeFirstWrite)
            beforeFirstWrite();
        written = true;
    }
};

QString rowError(const char* prefix, int n, const char* what)
{
    return QLatin1String(prefix) + QString::number(n) + QStringLiteral(": ") + QString::fromUtf8(what);
}

// What a row builder says besides its change: why the row is passed over, or what the treasurer
// should know of the row once it is written. Each text completes "Transactions row 12: ".
struct RowNotes {
    QString passedOver;  // "no id"
    QStringList written; // "no amount; stored as 0"
};

// A row that holds values but is not written by the mode's rules is reported, never dropped in
// silence; a row of empty cells is no row at all.
void passOver(Context& ctx, const char* prefix, int n, const XlsxRow& row, const QString& why)
{
    if (holdsValue(row))
        ctx.result.warnings << QLatin1String(prefix) + QString::number(n) +
                                   QStringLiteral(": passed over: ") + why + QLatin1Char('.');
}

void noteWritten(Context& ctx, const char* prefix, int n, const QStringList& notes)
{
    for (const QString& note : notes)
        ctx.result.warnings << QLatin1String(prefix) + QString::number(n) + QStringLiteral(": ") +
                                   note + QLatin1Char('.');
}

// The first of the columns that is empty in the row, as the reason to pass it over.
std::optional<QString> emptyColumn(const XlsxRow& r,
                                   std::initializer_list<std::pair<int, const char*>> columns)
{
    for (const auto& [position, name] : columns) {
        if (isBlank(r, position))
            return QStringLiteral("no %1").arg(QLatin1String(name));
    }
    return std::nullopt;
}

// Keeps the reason to pass the row over, when there is one; true then.
bool passesOver(RowNotes& notes, std::optional<QString> why)
{
    if (why)
        notes.passedOver = std::move(*why);
    return why.has_value();
}

// Why a code column (`column`, "donor_code") gives no code a row can be stored under, or nothing
// when `code` is one: the cell is empty, holds no whole number, or holds 0.
std::optional<QString> codeProblem(const XlsxRow& r, int position, const char* column,
                                   std::optional<qint64> code)
{
    if (code && *code != 0)
        return std::nullopt;
    const QString text = _str(r, position);
    if (text.isEmpty())
        return QStringLiteral("no %1").arg(QLatin1String(column));
    if (!code)
        return QStringLiteral("%1 \"%2\" is not a whole number")
            .arg(QLatin1String(column), text.left(40));
    return QStringLiteral("%1 is 0").arg(QLatin1String(column));
}

// Column C as an amount; an empty one is 0, which the treasurer is told once the row is stored.
double amountOf(const XlsxRow& r, RowNotes& notes)
{
    if (isBlank(r, 2))
        notes.written << QStringLiteral("no amount; stored as 0");
    return import_checks::amountAt(r);
}

// Writes one change inside its own savepoint. A refusal (a constraint, an invalid value) rolls
// back that row alone and is reported, saying which reference or code made it fail; anything
// else ends the whole import.
template <class Companion>
bool writeRow(Context& ctx, const char* prefix, int n, const Companion& change,
              Sql::OnConflict onConflict = Sql::OnConflict::Fail)
{
    ctx.aboutToWrite();
    try {
        ctx.sql.savepoint([&] { ctx.sql.insert(change, onConflict); });
        return true;
    } catch (const DatabaseError& e) {
        if (!e.isConstraint())
            throw;
        ctx.result.errors << QLatin1String(prefix) + QString::number(n) + QStringLiteral(": ") +
                                 import_checks::explainRefusal(ctx.sql, e, change);
    } catch (const InvalidDataError& e) {
        ctx.result.errors << rowError(prefix, n, e.what());
    }
    return false;
}

// Visits the data rows of a sheet (the header row, row 0, is never read), their cells at the
// layout's positions.
template <class F>
void forEachDataRow(Context& ctx, const QString& sheet, F&& fn)
{
    const WorkbookLayout::SheetPlace& place = ctx.layout.sheet(sheet);
    if (!place.present())
        return;
    {
        RowPipe pipe(ctx.wb, place.name);
        RowPipe::Batch batch;
        while (pipe.next(batch)) {
            for (RowPipe::Row& row : batch) {
                ctx.meter.at(ctx.doneBefore + row.consumed);
                if (row.index <= 0)
                    continue;
                try {
                    place.arrange(row.cells);
                    import_checks::cleanRow(place, row.cells, row.index, ctx.result.warnings);
                    fn(row.index, row.cells);
                } catch (const RowRefusal& refusal) {
                    ctx.result.errors << QStringLiteral("%1 row %2: %3").arg(sheet, QString::number(row.index), refusal.why);
                }
            }
        }
    }
    ctx.doneBefore += ctx.wb.sheetSize(place.name);
}

// Merge writing: each row is passed over (with a warning when it holds anything) or written by
// insert-or-update on `id`.
template <class Build>
int mergeSheet(Context& ctx, const QString& sheet, const char* prefix, Build build)
{
    int written = 0;
    forEachDataRow(ctx, sheet, [&](int n, const XlsxRow& row) {
        RowNotes notes;
        const auto change = build(row, notes);
        if (!change) {
            passOver(ctx, prefix, n, row, notes.passedOver);
            return;
        }
        if (writeRow(ctx, prefix, n, *change, Sql::OnConflict::UpdateById)) {
            ++written;
            noteWritten(ctx, prefix, n, notes.written);
        }
    });
    return written;
}

int _importAccountHeads(Context& ctx)
{
    return mergeSheet(
        ctx, QStringLiteral("AccountHeads"), "AccountHeads row ",
        [](const XlsxRow& r, RowNotes& notes) -> std::optional<AccountHeadsCompanion> {
            if (passesOver(notes, emptyColumn(r, {{0, "id"}, {1, "head_name"}})))
                return std::nullopt;
            return AccountHeadsCompanion::insert(_str(r, 0), _str(r, 1), _str(r, 2),
                                                 wholeNumber(_str(r, 3)).value_or(0));
        });
}

int _importRegions(Context& ctx)
{
    return mergeSheet(ctx, QStringLiteral("Regions"), "Regions row ",
                      [](const XlsxRow& r, RowNotes& notes) -> std::optional<RegionsCompanion> {
                          if (passesOver(notes, emptyColumn(r, {{0, "id"}, {1, "region_name"}})))
                              return std::nullopt;
                          return RegionsCompanion::insert(_str(r, 0), _str(r, 1), _str(r, 2));
                      });
}

int _importRelationships(Context& ctx)
{
    return mergeSheet(
        ctx, QStringLiteral("Relationships"), "Relationships row ",
        [](const XlsxRow& r, RowNotes& notes) -> std::optional<RelationshipsCompanion> {
            if (passesOver(notes, emptyColumn(r, {{0, "id"}, {1, "relation_code"}})))
                return std::nullopt;
            return RelationshipsCompanion::insert(_str(r, 0), _str(r, 1), _str(r, 2));
        });
}

// A nullable column's value: an empty text is NULL, as the layout writes every NULL as an empty
// text cell (and a reference such as a region code must never be an empty text).
struct TextsOrNull {
    const XlsxRow& row;
    NullableSlot<QString> operator()(int position) const { return textOrNull(_safeStr(row, position)); }
};

// A voucher's description or remarks in merge writing: NULL when empty, except for the empty text
// our own export writes as the formula ="", so that "" and NULL both come back as they were.
NullableSlot<QString> noteAt(const XlsxRow& row, int position)
{
    const XlsxCell* cell =
        size_t(position) < row.size() && row[size_t(position)] ? &*row[size_t(position)] : nullptr;
    if (cell && cell->fromFormula && cell->kind == XlsxCell::Kind::Text && cell->text.isEmpty())
        return NullableSlot<QString>(std::in_place, QString());
    return textOrNull(_str(row, position));
}

template <class Texts>
DonorsCompanion donorChange(const QString& id, qint64 code, const QString& name, Texts text,
                            NullableSlot<QString> phone)
{
    DonorsCompanion c = DonorsCompanion::insert(id, code, name);
    c.donorFamilyName = text(3);
    c.phoneNumber = std::move(phone);
    c.email = text(5);
    c.address = text(6);
    c.regionCode = text(7);
    c.familyPhotoPath = text(8);
    return c;
}

int _importDonors(Context& ctx)
{
    return mergeSheet(
        ctx, QStringLiteral("Donors"), "Donors row ",
        [](const XlsxRow& r, RowNotes& notes) -> std::optional<DonorsCompanion> {
            const std::optional<qint64> code = import_checks::codeAt(r, 1, "donor code");
            std::optional<QString> why = emptyColumn(r, {{0, "id"}});
            if (!why)
                why = codeProblem(r, 1, "donor_code", code);
            if (!why)
                why = emptyColumn(r, {{2, "donor_name"}});
            if (passesOver(notes, why))
                return std::nullopt;
            return donorChange(_str(r, 0), *code, _str(r, 2), TextsOrNull{r}, TextsOrNull{r}(4));
        });
}

// ---- family members -------------------------------------------------------------------------

// A family-member row as the sheet gives it, before the checks every mode shares.
struct MemberRow {
    QString id;
    QString donorText; // column B: the donor's id (Append also takes a donor code)
    std::optional<qint64> code; // nothing when column C holds no whole number
    QString name;
    QString dateOfBirth; // yyyy-MM-dd, read once the row is known to be written
    std::optional<QString> phone;
    QString relationCode;
};

MemberRow readMember(const XlsxRow& r, bool append)
{
    MemberRow m;
    m.id = _str(r, 0);
    m.donorText = _str(r, 1);
    m.code = import_checks::codeAt(r, 2, "family member code");
    m.name = _str(r, 3);
    if (append)
        m.phone = _safePhoneStr(r, 5);
    else if (const QString phone = _str(r, 5); !phone.isEmpty())
        m.phone = phone;
    m.relationCode = append ? _str(r, 6).toUpper() : _str(r, 6);
    return m;
}

// Why a member row is passed over by the mode's rules, or nothing.
std::optional<QString> memberPassedOver(const XlsxRow& r, const MemberRow& m, bool append)
{
    std::optional<QString> why = append ? std::nullopt : emptyColumn(r, {{0, "id"}});
    if (!why)
        why = emptyColumn(r, {{1, "donor_id"}});
    if (!why)
        why = codeProblem(r, 2, "family_member_code", m.code);
    if (!why)
        why = emptyColumn(r, {{3, "family_member_name"}});
    return why;
}

// Why the row cannot be stored as it stands, or nothing. The donor and the relation are looked
// up here so that the message names them rather than a bare constraint failure.
std::optional<QString> memberProblem(Sql& sql, const MemberRow& m, const QString& donorId)
{
    const qint64 code = m.code.value_or(0);
    if (code > FieldLimits::kMaxCode || code < -FieldLimits::kMaxCode)
        return QStringLiteral("family_member_code %1 has more than %2 digits.")
            .arg(code)
            .arg(FieldLimits::kMaxCodeDigits);
    if (m.name.size() > FieldLimits::kMaxName)
        return QStringLiteral("family_member_name is longer than %1 characters.").arg(FieldLimits::kMaxName);
    if (m.phone && m.phone->size() > FieldLimits::kMaxShortText)
        return QStringLiteral("phone_number is longer than %1 characters.").arg(FieldLimits::kMaxShortText);
    for (const auto& [column, text] : {std::pair{"family_member_name", m.name}, std::pair{"phone_number", m.phone.value_or(QString())}}) {
        if (FieldLimits::hasForbiddenControls(text))
            return QStringLiteral("%1 holds a control character.").arg(QLatin1String(column));
    }
    if (donorId.isEmpty())
        return QStringLiteral("Donor \"%1\" not found.").arg(m.donorText.left(40));
    if (!m.relationCode.isEmpty() &&
        !sql.scalarInt(QStringLiteral("SELECT 1 FROM relationships WHERE relation_code = ?"), {m.relationCode}))
        return QStringLiteral("Relationship \"%1\" not found.").arg(m.relationCode.left(40));
    return std::nullopt;
}

DonorFamiliesCompanion memberChange(const QString& id, const QString& donorId, const MemberRow& m)
{
    DonorFamiliesCompanion c =
        DonorFamiliesCompanion::insert(id, donorId, m.code.value_or(0), m.name);
    c.dateOfBirth = textOrNull(m.dateOfBirth);
    c.phoneNumber = textOrNull(m.phone);
    c.relationCode = textOrNull(m.relationCode);
    return c;
}

// Writes a checked member row by insert-or-update on `id`; true when written.
bool writeMember(Context& ctx, int n, const QString& id, const QString& donorId, const MemberRow& m)
{
    if (const auto problem = memberProblem(ctx.sql, m, donorId)) {
        ctx.result.errors << rowError("DonorFamilies row ", n, problem->toUtf8().constData());
        return false;
    }
    const DonorFamiliesCompanion c = memberChange(id, donorId, m);
    return writeRow(ctx, "DonorFamilies row ", n, c, Sql::OnConflict::UpdateById);
}

// Merge writing of "DonorFamilies": column B must name a stored donor's id.
int _importDonorFamilies(Context& ctx)
{
    int written = 0;
    forEachDataRow(ctx, QStringLiteral("DonorFamilies"), [&](int n, const XlsxRow& r) {
        MemberRow m = readMember(r, false);
        if (const auto why = memberPassedOver(r, m, false)) {
            passOver(ctx, "DonorFamilies row ", n, r, *why);
            return;
        }
        m.dateOfBirth = import_checks::dateAt(r, 4, "date_of_birth");
        const bool donorStored =
            ctx.sql.scalarInt(QStringLiteral("SELECT 1 FROM donors WHERE id = ?"), {m.donorText}).has_value();
        if (writeMember(ctx, n, m.id, donorStored ? m.donorText : QString(), m))
            ++written;
    });
    return written;
}

// Append of "DonorFamilies": a member whose code is stored already is skipped; the donor is
// found by id, failing that by donor code, as vouchers find theirs.
void appendDonorFamilies(Context& ctx)
{
    forEachDataRow(ctx, QStringLiteral("DonorFamilies"), [&](int n, const XlsxRow& r) {
        MemberRow m = readMember(r, true);
        if (const auto why = memberPassedOver(r, m, true)) {
            passOver(ctx, "DonorFamilies row ", n, r, *why);
            return;
        }
        if (ctx.sql.scalarInt(
                QStringLiteral("SELECT 1 FROM donor_families WHERE family_member_code = ?"),
                {*m.code})) {
            ++ctx.result.skipped;
            return;
        }
        m.dateOfBirth = import_checks::dateAt(r, 4, "date_of_birth");
        QString donorId;
        if (ctx.sql.scalarInt(QStringLiteral("SELECT 1 FROM donors WHERE id = ?"), {m.donorText}))
            donorId = m.donorText;
        else if (const auto code = wholeNumber(m.donorText)) {
            if (const auto d = ctx.sql.selectOne<Donor>(QStringLiteral("WHERE donor_code = ?"), {*code}))
                donorId = d->id;
        }
        if (writeMember(ctx, n, m.id.isEmpty() ? newId() : m.id, donorId, m))
            ++ctx.result.imported;
    });
}

int _importTransactions(Context& ctx)
{
    return mergeSheet(
        ctx, QStringLiteral("Transactions"), "Transactions row ",
        [](const XlsxRow& r, RowNotes& notes) -> std::optional<TransactionsCompanion> {
            if (passesOver(notes,
                           emptyColumn(r, {{0, "id"}, {1, "head_id"}, {3, "transaction_date"}})))
                return std::nullopt;
            // Dates as Append stores them, so that a date cell or a date-time text
            // falls inside the period filter's yyyy-MM-dd range.
            const QString date = import_checks::dateAt(r, 3, "transaction_date");
            TransactionsCompanion c = TransactionsCompanion::insert(
                _str(r, 0), _str(r, 1), amountOf(r, notes), date, _str(r, 4));
            c.memberId = textOrNull(_str(r, 5));
            c.description = noteAt(r, 6);
            c.remarks = noteAt(r, 7);
            c.preDigitizationRef = referenceAt(r);
            return c;
        });
}

bool existsIn(Sql& sql, const QString& query, const SqlValue& value)
{
    return sql.scalarInt(query, {value}).has_value();
}

// Append, step by step. Existing records are found by indexed look-ups (region, relation and
// donor codes are unique columns) or in sets read once and kept up to date (head names, voucher
// keys), never by scanning a table per row. A row passed over is reported when it holds anything.
void appendAll(Context& ctx)
{
    auto& sql = ctx.sql;
    auto& res = ctx.result;

    forEachDataRow(ctx, QStringLiteral("Regions"), [&](int n, const XlsxRow& r) {
        if (const auto why = emptyColumn(r, {{1, "region_name"}, {2, "region_code"}})) {
            passOver(ctx, "Regions row ", n, r, *why);
            return;
        }
        const QString id = _safeStr(r, 0), name = _safeStr(r, 1), code = _safeStr(r, 2);
        if (existsIn(sql, QStringLiteral("SELECT 1 FROM regions WHERE region_code = ?"), code)) {
            ++res.skipped;
            return;
        }
        const auto c = RegionsCompanion::insert(id.isEmpty() ? newId() : id, name, code);
        if (writeRow(ctx, "Regions row ", n, c, Sql::OnConflict::UpdateById))
            ++res.imported;
    });

    forEachDataRow(ctx, QStringLiteral("Relationships"), [&](int n, const XlsxRow& r) {
        if (const auto why = emptyColumn(r, {{1, "relation_code"}, {2, "relation"}})) {
            passOver(ctx, "Relationships row ", n, r, *why);
            return;
        }
        const QString id = _safeStr(r, 0), code = _safeStr(r, 1).toUpper(), label = _safeStr(r, 2);
        if (existsIn(sql, QStringLiteral("SELECT 1 FROM relationships WHERE relation_code = ?"), code)) {
            ++res.skipped;
            return;
        }
        const auto c = RelationshipsCompanion::insert(id.isEmpty() ? newId() : id, code, label);
        if (writeRow(ctx, "Relationships row ", n, c, Sql::OnConflict::UpdateById))
            ++res.imported;
    });

    {
        QHash<QString, QString> nameById;
        QHash<QString, int> nameCount;
        for (const AccountHead& h : sql.select<AccountHead>()) {
            nameById.insert(h.id, h.headName);
            ++nameCount[h.headName];
        }
        forEachDataRow(ctx, QStringLiteral("AccountHeads"), [&](int n, const XlsxRow& r) {
            if (const auto why = emptyColumn(r, {{1, "head_name"}})) {
                passOver(ctx, "AccountHeads row ", n, r, *why);
                return;
            }
            const QString id = _safeStr(r, 0), name = _safeStr(r, 1), category = _safeStr(r, 2);
            if (nameCount.value(name) > 0) {
                ++res.skipped;
                return;
            }
            const QString useId = id.isEmpty() ? newId() : id;
            const auto c = AccountHeadsCompanion::insert(useId, name, category.isEmpty() ? QStringLiteral("Income") : category,
                                                         wholeNumber(_safeStr(r, 3)).value_or(0));
            if (writeRow(ctx, "AccountHeads row ", n, c, Sql::OnConflict::UpdateById)) {
                ++res.imported;
                // An id that names a stored head renames it.
                if (auto old = nameById.find(useId); old != nameById.end())
                    --nameCount[*old];
                nameById.insert(useId, name);
                ++nameCount[name];
            }
        });
    }

    forEachDataRow(ctx, QStringLiteral("Donors"), [&](int n, const XlsxRow& r) {
        const std::optional<qint64> code = import_checks::codeAt(r, 1, "donor code");
        std::optional<QString> why = codeProblem(r, 1, "donor_code", code);
        if (!why)
            why = emptyColumn(r, {{2, "donor_name"}});
        if (why) {
            passOver(ctx, "Donors row ", n, r, *why);
            return;
        }
        const QString id = _safeStr(r, 0), name = _safeStr(r, 2);
        if (existsIn(sql, QStringLiteral("SELECT 1 FROM donors WHERE donor_code = ?"), *code)) {
            ++res.skipped;
            return;
        }
        const auto c = donorChange(id.isEmpty() ? newId() : id, *code, name, TextsOrNull{r},
                                   textOrNull(_safePhoneStr(r)));
        if (writeRow(ctx, "Donors row ", n, c, Sql::OnConflict::UpdateById))
            ++res.imported;
    });

    appendDonorFamilies(ctx);

    // A7: heads and donors as they are now, the appended ones included.
    QHash<QString, QString> headById;
    QHash<QString, QString> headByLowerName; // the first head in stored order wins
    for (const AccountHead& h : sql.select<AccountHead>(QStringLiteral("ORDER BY rowid"))) {
        headById.insert(h.id, h.id);
        const QString lower = h.headName.toLower();
        if (!headByLowerName.contains(lower))
            headByLowerName.insert(lower, h.id);
    }
    QSet<QString> donorIds;
    QHash<qint64, QString> donorByCode;
    for (const Donor& d : sql.select<Donor>()) {
        donorIds.insert(d.id);
        donorByCode.insert(d.donorCode, d.id);
    }
    // Voucher number and date → the amounts stored under them.
    QHash<QString, QList<double>> vouchers;
    auto key = [](const QString& voucherNo, const QString& date) { return voucherNo + QChar(0x1f) + date; };
    {
        sql.forEachRow(QStringLiteral("SELECT voucher_no, transaction_date, amount FROM transactions"), {},
                       [&](const SqlRow& st) { vouchers[key(st.text(0), st.text(1))] << st.real(2); });
    }

    forEachDataRow(ctx, QStringLiteral("Transactions"), [&](int n, const XlsxRow& r) {
        if (const auto why = emptyColumn(r, {{1, "head_id"}, {3, "transaction_date"}})) {
            passOver(ctx, "Transactions row ", n, r, *why);
            return;
        }
        const QString id = _safeStr(r, 0), headText = _safeStr(r, 1), voucher = _safeStr(r, 4);
        const QString date = import_checks::dateAt(r, 3, "transaction_date");
        RowNotes notes;
        const double amount = amountOf(r, notes);
        QString headId = headById.value(headText);
        if (headId.isEmpty())
            headId = headByLowerName.value(headText.toLower());
        if (headId.isEmpty()) {
            res.errors << QStringLiteral("Transactions row %1: Account Head \"%2\" not found.").arg(n).arg(headText);
            return;
        }
        const QString k = key(voucher, date);
        if (const auto it = vouchers.constFind(k); it != vouchers.constEnd()) {
            for (double stored : *it) {
                if (stored >= amount - 0.01 && stored <= amount + 0.01) {
                    ++res.skipped;
                    return;
                }
            }
        }
        const QString member = _safeStr(r, 5);
        std::optional<QString> memberId;
        if (donorIds.contains(member))
            memberId = member;
        else if (const auto code = import_checks::codeAt(r, 5, "member code"); code && donorByCode.contains(*code))
            memberId = donorByCode.value(*code);
        else if (!member.isEmpty())
            notes.written << QStringLiteral("donor \"%1\" not found; stored without a donor")
                                 .arg(member.left(40));
        TransactionsCompanion c = TransactionsCompanion::insert(id.isEmpty() ? newId() : id, headId, amount, date,
                                                                voucher.isEmpty() ? QStringLiteral("-") : voucher);
        c.memberId = textOrNull(memberId);
        c.description = textOrNull(_safeStr(r, 6));
        c.remarks = textOrNull(_safeStr(r, 7));
        c.preDigitizationRef = referenceAt(r);
        if (writeRow(ctx, "Transactions row ", n, c)) {
            ++res.imported;
            noteWritten(ctx, "Transactions row ", n, notes.written);
            vouchers[key(*c.voucherNo, date)] << amount;
        }
    });
}

QStringList sheetsRead(ImportMode mode)
{
    switch (mode) {
    case ImportMode::Append:
        return {QStringLiteral("Regions"), QStringLiteral("Relationships"), QStringLiteral("AccountHeads"),
                QStringLiteral("Donors"), QStringLiteral("DonorFamilies"), QStringLiteral("Transactions")};
    case ImportMode::Overwrite: return {QStringLiteral("AccountHeads"), QStringLiteral("Transactions")};
    case ImportMode::Merge:
    case ImportMode::Restore: break;
    }
    return {QStringLiteral("AccountHeads"), QStringLiteral("Regions"), QStringLiteral("Relationships"),
            QStringLiteral("Donors"), QStringLiteral("DonorFamilies"), QStringLiteral("Transactions")};
}

// The family members' sheet is read where present and never required: backups written before it
// existed, and five-sheet workbooks of other programs, import as they always did.
bool isOptionalSheet(const QString& sheet) { return sheet == QLatin1String("DonorFamilies"); }

// The result that refuses a workbook before anything changes, or nothing when it may be read.
std::optional<ImportResult> refusal(const WorkbookLayout& layout, ImportMode mode)
{
    if (!layout.holdsAnySheet()) {
        QStringList names;
        for (const backup_sheets::Sheet& s : backup_sheets::all())
            names << QLatin1String(s.name);
        return ImportResult{0,
                            0,
                            {QStringLiteral("This file holds none of the sheets of a backup: %1.")
                                 .arg(names.join(QStringLiteral(", ")))}};
    }
    if (mode == ImportMode::Append) {
        if (!layout.hasSheet(QStringLiteral("AccountHeads")) &&
            !layout.hasSheet(QStringLiteral("Transactions")))
            return ImportResult{0, 0, {QStringLiteral("File must contain at least an AccountHeads or Transactions sheet.")}};
    } else if (mode != ImportMode::Merge) {
        QStringList missing;
        for (const QString& s : sheetsRead(mode)) {
            if (!isOptionalSheet(s) && !layout.hasSheet(s))
                missing << s;
        }
        if (!missing.isEmpty())
            return ImportResult{0,
                                0,
                                {QStringLiteral("Invalid backup file. Missing sheets: ") +
                                 missing.join(QStringLiteral(", "))}};
    }
    if (!layout.missingColumns().isEmpty())
        return ImportResult{0, 0, layout.missingColumns()};
    return std::nullopt;
}

CopyReason copyReason(ImportMode mode)
{
    return mode == ImportMode::Restore ? CopyReason::BeforeRestore : CopyReason::BeforeImport;
}

} // namespace

void ExcelService::writeWorkbook(Sql& sql, const QString& path, const BackupProgress& progress)
{
    // Never over the books, their copies or any other database, under whatever name.
    ProtectedFiles::checkOutput(path);
    qint64 total = 0;
    for (const auto& sheet : backup_sheets::all())
        total += sql.scalarInt(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(sheet.table))).value_or(0);
    ProgressMeter meter(progress, total);
    meter.at(0);

    // Written beside the target and renamed over it, so a failure never damages a good file.
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    if (!folder.exists())
        throw std::runtime_error(QStringLiteral("The folder %1 does not exist.").arg(folder.path()).toStdString());
    // What an export killed half-way left here goes first (unless another export is writing it).
    static const QRegularExpression leftovers(QStringLiteral("^\\..+\\.xlsx\\.[A-Za-z0-9]{6}\\.part$"));
    removeAbandonedFiles(folder.path(), leftovers);
    QTemporaryFile temp(folder.filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".XXXXXX.part")));
    if (!temp.open())
        throw std::runtime_error(
            QStringLiteral("The backup cannot be written in %1: %2").arg(folder.path(), temp.errorString()).toStdString());
    const QString tempPath = temp.fileName();
    temp.close();
    const TemporaryFileLock writing(tempPath);

    WorkbookWriter writer(tempPath);
    qint64 done = 0;
    SheetWriter sheets{writer, sql, meter, done, {}};
    _writeAccountHeads(sheets);
    _writeRegions(sheets);
    _writeRelationships(sheets);
    _writeDonors(sheets);
    _writeDonorFamilies(sheets);
    _writeTransactions(sheets);
    writer.close();
    checkWritten(tempPath, sheets.rows);
    // A temporary file is private to its owner; the backup gets the permissions of the file it
    // replaces, or those of a new file.
    QFile::setPermissions(tempPath, target.exists() ? QFile::permissions(target.absoluteFilePath())
                                                    : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                          QFile::ReadOther);
    replaceFileDurably(tempPath, target.absoluteFilePath());
    temp.setAutoRemove(false);
    meter.at(total);
}

void ExcelService::eraseAll(Sql& sql)
{
    // Children first; the family members go with their donors.
    sql.exec(QStringLiteral("DELETE FROM transactions"));
    sql.exec(QStringLiteral("DELETE FROM donors"));
    sql.exec(QStringLiteral("DELETE FROM account_heads"));
    sql.exec(QStringLiteral("DELETE FROM regions"));
    sql.exec(QStringLiteral("DELETE FROM relationships"));
}

ImportResult ExcelService::runImport(Sql& sql, const XlsxReader& wb, const WorkbookLayout& layout,
                                     ImportMode mode, const BackupProgress& progress,
                                     const std::function<void()>& beforeFirstWrite)
{
    qint64 total = 0;
    for (const QString& s : sheetsRead(mode))
        total += wb.sheetSize(layout.sheet(s).name);
    // New rows with random ids land all over the primary-key indexes. A page cache that holds the
    // books as they will be (about half the workbook's XML is stored) keeps those pages in memory
    // instead of reading each again for every few rows.
    const qint64 stored = sql.scalarInt(QStringLiteral("PRAGMA page_count")).value_or(0) *
                          sql.scalarInt(QStringLiteral("PRAGMA page_size")).value_or(4096);
    const BulkMemory memory(sql, std::clamp((stored + total / 2) / 1024, qint64(2000), qint64(1) << 20));
    Context ctx{sql, wb, layout, {}, ProgressMeter(progress, total), 0, beforeFirstWrite};
    ctx.result.warnings = layout.warnings();
    ctx.meter.at(0);
    switch (mode) {
    case ImportMode::Append: appendAll(ctx); break;
    case ImportMode::Overwrite:
        ctx.aboutToWrite();
        sql.exec(QStringLiteral("DELETE FROM transactions"));
        sql.exec(QStringLiteral("DELETE FROM account_heads"));
        ctx.result.imported += _importAccountHeads(ctx);
        ctx.result.imported += _importTransactions(ctx);
        break;
    case ImportMode::Restore:
        // A workbook of the five-sheet layout restores no family member; say so when some go.
        if (!layout.hasSheet(QStringLiteral("DonorFamilies")) &&
            sql.scalarInt(QStringLiteral("SELECT 1 FROM donor_families LIMIT 1")))
            ctx.result.notes << QStringLiteral("This backup holds no family members; none were restored.");
        ctx.aboutToWrite();
        eraseAll(sql);
        [[fallthrough]];
    case ImportMode::Merge:
        ctx.result.imported += _importAccountHeads(ctx);
        ctx.result.imported += _importRegions(ctx);
        ctx.result.imported += _importRelationships(ctx);
        ctx.result.imported += _importDonors(ctx);
        ctx.result.imported += _importDonorFamilies(ctx);
        ctx.result.imported += _importTransactions(ctx);
        break;
    }
    ctx.meter.at(total);
    return ctx.result;
}

QCoro::Task<> ExcelService::exportToFile(std::shared_ptr<AppDatabase> database, QString path, BackupProgress progress)
{
    // Every co_await here awaits a named object: GCC 12 destroys a lambda passed by value inside
    // a co_await expression twice (a double free of its captures).
    auto written = database->run([path, progress](Sql& sql) { writeWorkbook(sql, path, progress); });
    co_await written;
}

QCoro::Task<std::optional<QString>> ExcelService::exportAllTables(std::shared_ptr<AppDatabase> database,
                                                                  BackupProgress progress)
{
    FileDialogs& dialogs = FileDialogs::require();
    auto asked = dialogs.saveFile(exportDialogTitle(), suggestedFileName(Clock::current().now()), QStringLiteral("xlsx"));
    const std::optional<QString> chosen = co_await asked;
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    QString path = *chosen;
    if (!path.endsWith(QLatin1String(".xlsx")))
        path += QStringLiteral(".xlsx");
    auto exported = exportToFile(database, path, progress);
    co_await exported;
    co_return path;
}

namespace {

// A change that went through keeps its safety copy; one that failed anywhere, its COMMIT
// included (a folder turned read-only, a full disk), takes it away again.
template <class T>
QCoro::Task<T> settleSafetyCopy(std::shared_ptr<AppDatabase> database,
                                std::shared_ptr<SafetyCopy> copy, QFuture<T> change)
{
    std::exception_ptr failure;
    std::optional<T> result;
    try {
        result = co_await change;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        copy->discard();
        std::rethrow_exception(failure);
    }
    auto kept = database->run([copy](Sql&) { copy->keep(); });
    co_await kept;
    co_return std::move(*result);
}

} // namespace

QCoro::Task<ImportResult> ExcelService::importFile(std::shared_ptr<AppDatabase> database, ImportMode mode, QString path,
                                                   BackupProgress progress)
{
    // Opened and checked first; the safety copy is taken inside the one transaction that changes
    // anything, just before its first write, and stays only if the import goes through.
    struct Opened {
        std::shared_ptr<XlsxReader> reader;
        std::shared_ptr<WorkbookLayout> layout;
        std::optional<ImportResult> refused;
    };
    auto opening = database->run([path, mode](Sql&) {
        std::shared_ptr<XlsxReader> reader = XlsxReader::open(path);
        reader->keepColumns(WorkbookLayout::kColumnsRead);
        auto layout =
            std::make_shared<WorkbookLayout>(*reader, sheetsRead(mode), mode != ImportMode::Append);
        if (auto r = refusal(*layout, mode))
            return Opened{nullptr, nullptr, r};
        return Opened{reader, layout, std::nullopt};
    });
    const Opened opened = co_await opening;
    if (opened.refused)
        co_return *opened.refused;
    // The transaction takes the write lock first, so the copy holds exactly the books it changes.
    auto copy = std::make_shared<SafetyCopy>(copyReason(mode));
    auto importing = database->transaction(
        [reader = opened.reader, layout = opened.layout, mode, progress, copy](Sql& sql) {
            return runImport(sql, *reader, *layout, mode, progress, [&] { copy->take(sql); });
        });
    auto settled = settleSafetyCopy(database, copy, importing);
    co_return co_await settled;
}

namespace {

QCoro::Task<std::optional<ImportResult>> pickAndImport(std::shared_ptr<AppDatabase> database, ImportMode mode,
                                                       BackupProgress progress)
{
    FileDialogs& dialogs = FileDialogs::require();
    auto asked = dialogs.pickFile(ExcelService::dialogTitle(mode), QStringLiteral("xlsx"));
    const std::optional<QString> path = co_await asked;
    if (!path || path->isEmpty())
        co_return std::nullopt;
    auto imported = ExcelService::importFile(database, mode, *path, progress);
    co_return co_await imported;
}

} // namespace

QCoro::Task<std::optional<ImportResult>> ExcelService::importAllTables(std::shared_ptr<AppDatabase> database,
                                                                       BackupProgress progress)
{
    return pickAndImport(std::move(database), ImportMode::Merge, std::move(progress));
}

QCoro::Task<std::optional<ImportResult>> ExcelService::appendTransactions(std::shared_ptr<AppDatabase> database,
                                                                          BackupProgress progress)
{
    return pickAndImport(std::move(database), ImportMode::Append, std::move(progress));
}

QCoro::Task<std::optional<ImportResult>> ExcelService::overwriteTransactions(std::shared_ptr<AppDatabase> database,
                                                                             BackupProgress progress)
{
    return pickAndImport(std::move(database), ImportMode::Overwrite, std::move(progress));
}

QCoro::Task<std::optional<ImportResult>> ExcelService::resetAndRestore(std::shared_ptr<AppDatabase> database,
                                                                       BackupProgress progress)
{
    return pickAndImport(std::move(database), ImportMode::Restore, std::move(progress));
}

QCoro::Task<> ExcelService::resetAllTables(std::shared_ptr<AppDatabase> database)
{
    auto copy = std::make_shared<SafetyCopy>(CopyReason::BeforeReset);
    auto erased = database->transaction([copy](Sql& sql) {
        copy->take(sql);
        eraseAll(sql);
        return true;
    });
    auto settled = settleSafetyCopy(database, copy, erased);
    co_await settled;
}
