// The import modes: the rules by which each writes a backup workbook's rows into the books.
#include "services/excel_service.h"

#include "services/backup_imports.h"
#include "services/backup_progress.h"

#include "books/ids.h"
#include "books/whole_books.h"
#include "database/app_database.h"
#include "database/book_files.h"
#include "database/field_limits.h"
#include "database/rows.h"
#include "services/backup_sheets.h"
#include "services/import_cells.h"
#include "services/import_checks.h"
#include "services/row_pipe.h"
#include "services/workbook_layout.h"
#include "services/xlsx_reader.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>



#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

using namespace import_cells;
using import_checks::RowRefusal;
using backup_imports::sheetsRead;

namespace {

// ---------------------------------------------------------------------------------------------
// Import.

using books::newId;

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
    books::BookWriter& writer;
    Sql& sql; // the writer's, for the look-ups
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
        if (onConflict == Sql::OnConflict::UpdateById)
            ctx.writer.upsert(change);
        else
            ctx.writer.insert(change);
        return true;
    } catch (const books::Refused& e) {
        ctx.result.errors << QLatin1String(prefix) + QString::number(n) + QStringLiteral(": ") +
                                 e.problem().text;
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

// Whether the sheet holds the layout's column `column` at all. Merge writing leaves what the books
// hold of a column the workbook was written without (one from before the column came).
bool sheetHolds(const Context& ctx, const QString& sheet, const char* column)
{
    const WorkbookLayout::SheetPlace& place = ctx.layout.sheet(sheet);
    if (!place.layout)
        return false;
    for (size_t i = 0; i < place.layout->columns.size(); ++i) {
        if (qstrcmp(place.layout->columns[i].header, column) == 0)
            return place.columns[i] >= 0;
    }
    return false;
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
    c.taxId = text(9);
    return c;
}

int _importDonors(Context& ctx)
{
    const bool taxIds = sheetHolds(ctx, QStringLiteral("Donors"), "tax_id");
    return mergeSheet(
        ctx, QStringLiteral("Donors"), "Donors row ",
        [taxIds](const XlsxRow& r, RowNotes& notes) -> std::optional<DonorsCompanion> {
            const std::optional<qint64> code = import_checks::codeAt(r, 1, "donor code");
            std::optional<QString> why = emptyColumn(r, {{0, "id"}});
            if (!why)
                why = codeProblem(r, 1, "donor_code", code);
            if (!why)
                why = emptyColumn(r, {{2, "donor_name"}});
            if (passesOver(notes, why))
                return std::nullopt;
            DonorsCompanion c =
                donorChange(_str(r, 0), *code, _str(r, 2), TextsOrNull{r}, TextsOrNull{r}(4));
            if (!taxIds)
                c.taxId = std::nullopt;
            return c;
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
    const bool modes = sheetHolds(ctx, QStringLiteral("Transactions"), "payment_mode");
    const bool references = sheetHolds(ctx, QStringLiteral("Transactions"), "reference_no");
    return mergeSheet(
        ctx, QStringLiteral("Transactions"), "Transactions row ",
        [modes, references](const XlsxRow& r,
                            RowNotes& notes) -> std::optional<TransactionsCompanion> {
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
            if (modes)
                c.paymentMode = textOrNull(_str(r, 9));
            if (references)
                c.referenceNo = textOrNull(_str(r, 10));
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
        c.paymentMode = textOrNull(_safeStr(r, 9));
        c.referenceNo = textOrNull(_safeStr(r, 10));
        if (writeRow(ctx, "Transactions row ", n, c)) {
            ++res.imported;
            noteWritten(ctx, "Transactions row ", n, notes.written);
            vouchers[key(*c.voucherNo, date)] << amount;
        }
    });
}

} // namespace

namespace backup_imports {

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

} // namespace backup_imports

ImportResult ExcelService::runImport(books::BookWriter& writer, const XlsxReader& wb, const WorkbookLayout& layout,
                                     ImportMode mode, const BackupProgress& progress,
                                     const std::function<void()>& beforeFirstWrite)
{
    Sql& sql = writer.sql();
    qint64 total = 0;
    for (const QString& s : sheetsRead(mode))
        total += wb.sheetSize(layout.sheet(s).name);
    // New rows with random ids land all over the primary-key indexes. A page cache that holds the
    // books as they will be keeps those pages in memory instead of reading each again for every
    // few rows: about half the workbook's XML is stored as records, and as much again as their
    // entries in the edit log.
    const qint64 stored = storedBytes(sql);
    const BulkMemory memory(sql, std::clamp((stored + total) / 1024, qint64(2000), qint64(1) << 20));
    Context ctx{writer, sql, wb, layout, {}, ProgressMeter(progress, total), 0, beforeFirstWrite};
    ctx.result.warnings = layout.warnings();
    ctx.meter.at(0);
    switch (mode) {
    case ImportMode::Append: appendAll(ctx); break;
    case ImportMode::Overwrite:
        ctx.aboutToWrite();
        books::whole::eraseVouchersAndHeads(writer);
        ctx.result.imported += _importAccountHeads(ctx);
        ctx.result.imported += _importTransactions(ctx);
        break;
    case ImportMode::Restore:
        // A workbook of the five-sheet layout restores no family member; say so when some go.
        if (!layout.hasSheet(QStringLiteral("DonorFamilies")) &&
            sql.scalarInt(QStringLiteral("SELECT 1 FROM donor_families LIMIT 1")))
            ctx.result.notes << QStringLiteral("This backup holds no family members; none were restored.");
        ctx.aboutToWrite();
        books::whole::eraseAll(writer);
        // Reset & Restore replaces the closed years with the workbook's, as its confirmation says.
        writer.writeIntoClosedPeriod();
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
