// The backup workbook's writer: the six sheets from the books, checked once written.
#include "services/excel_service.h"

#include "services/backup_progress.h"
#include "database/app_database.h"
#include "database/field_limits.h"
#include "database/rows.h"
#include "platform/disk_space.h"
#include "platform/durable_files.h"
#include "platform/protected_files.h"
#include "platform/temp_files.h"
#include "services/backup_sheets.h"
#include "services/log_sheet.h"
#include "services/xlsx_reader.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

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
                           if (st.isNull(c))
                               continue;
                           const backup_sheets::Kind kind = sheet.columns[size_t(c)].kind;
                           if (kind == backup_sheets::Kind::Whole && st.isInteger(c))
                               check(writeWhole(ws, row, c, st.integer(c)), name, row);
                           else if (kind != backup_sheets::Kind::Text && st.isNumber(c))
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

} // namespace

void ExcelService::writeWorkbook(Sql& sql, const QString& path, const BackupProgress& progress)
{
    // Never over the books, their copies or any other database, under whatever name.
    ProtectedFiles::checkOutput(path);
    qint64 total = 0;
    std::vector<backup_sheets::Sheet> every = backup_sheets::all();
    every.insert(every.end(), log_sheet::sheets().begin(), log_sheet::sheets().end());
    for (const auto& sheet : every)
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
    // The books' history and settings travel after the ledger, where older readers pass them by.
    for (const backup_sheets::Sheet& sheet : log_sheet::sheets())
        sheets.rows.insert(QLatin1String(sheet.name), writeSheet(writer, sql, sheet, meter, done));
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
