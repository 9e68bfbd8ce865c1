#include "services/import_checks.h"

#include "database/errors.h"
#include "database/field_limits.h"
#include "database/sql.h"
#include "services/backup_sheets.h"
#include "services/import_cells.h"

#include <QLocale>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <cmath>

namespace import_checks {

namespace {

QString grouped(qint64 n)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(n);
}

// A text of digits alone (with a sign): how many digits, or nothing for any other text.
std::optional<int> digitCount(const QString& text)
{
    int digits = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else if (!(i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'))))
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    // Leading zeros add no digits to the number.
    qsizetype first = (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')) ? 1 : 0;
    while (first < text.size() - 1 && text[first] == QLatin1Char('0')) {
        ++first;
        --digits;
    }
    return digits;
}

QString tooManyDigits(const char* what, const QString& shown)
{
    return QStringLiteral("%1 %2 has more than %3 digits.")
        .arg(QLatin1String(what), shown)
        .arg(FieldLimits::kMaxCodeDigits);
}

QString quoted(const SqlValue& v)
{
    if (const auto* s = std::get_if<QString>(&v))
        return QLatin1Char('"') + *s + QLatin1Char('"');
    return sqlValueText(v);
}

// The references the schema declares: a child column that must name a parent's column.
struct Reference {
    const char* childTable;
    const char* childColumn;
    const char* parentTable;
    const char* parentColumn;
    const char* missing;  // "%1" is the value the row names
    const char* children; // what refers to the parent, for a parent row whose key would change
};
const Reference kReferences[] = {
    {"transactions", "head_id", "account_heads", "id", "account head %1 does not exist.",
     "vouchers"},
    {"transactions", "member_id", "donors", "id", "donor %1 does not exist.", "vouchers"},
    {"donors", "region_code", "regions", "region_code", "region code %1 does not exist.", "donors"},
    {"donor_families", "donor_id", "donors", "id", "donor %1 does not exist.", "family members"},
    {"donor_families", "relation_code", "relationships", "relation_code",
     "relation code %1 does not exist.", "family members"},
};

struct UniqueColumn {
    const char* table;
    const char* column;
    const char* taken; // "%1" is the value
};
const UniqueColumn kUniqueColumns[] = {
    {"donors", "donor_code", "donor code %1 belongs to another donor."},
    {"regions", "region_code", "region code %1 belongs to another region."},
    {"relationships", "relation_code", "relation code %1 belongs to another relationship."},
    {"donor_families", "family_member_code",
     "family member code %1 belongs to another family member."},
    {"account_heads", "id", "an account head with the id %1 is stored already."},
    {"regions", "id", "a region with the id %1 is stored already."},
    {"relationships", "id", "a relationship with the id %1 is stored already."},
    {"donors", "id", "a donor with the id %1 is stored already."},
    {"donor_families", "id", "a family member with the id %1 is stored already."},
    {"transactions", "id", "a voucher with the id %1 is stored already."},
};

const SlotInfo* slotFor(const std::vector<SlotInfo>& changeSlots, const char* column)
{
    for (const SlotInfo& s : changeSlots) {
        if (s.present && qstrcmp(s.column, column) == 0)
            return &s;
    }
    return nullptr;
}

bool exists(Sql& sql, const char* table, const char* column, const SqlValue& value)
{
    return sql
        .scalarInt(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?")
                       .arg(QLatin1String(table), QLatin1String(column)),
                   {value})
        .has_value();
}

std::optional<QString> explainForeignKey(Sql& sql, const char* table,
                                         const std::vector<SlotInfo>& changeSlots)
{
    // A reference this row makes to a parent that is not there.
    for (const Reference& ref : kReferences) {
        if (qstrcmp(ref.childTable, table) != 0)
            continue;
        const SlotInfo* slot = slotFor(changeSlots, ref.childColumn);
        if (slot && !std::holds_alternative<std::nullptr_t>(slot->value) &&
            !exists(sql, ref.parentTable, ref.parentColumn, slot->value))
            return QString::fromLatin1(ref.missing).arg(quoted(slot->value));
    }
    // A stored row of this table that others refer to by a key this row would change.
    const SlotInfo* id = slotFor(changeSlots, "id");
    for (const Reference& ref : kReferences) {
        const SlotInfo* key = slotFor(changeSlots, ref.parentColumn);
        if (qstrcmp(ref.parentTable, table) != 0 || !id || !key ||
            qstrcmp(ref.parentColumn, "id") == 0)
            continue;
        SQLite::Statement& st =
            sql.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?")
                            .arg(QLatin1String(ref.parentColumn), QLatin1String(table)),
                        {id->value});
        if (!st.executeStep())
            continue;
        const SqlValue old = QString::fromUtf8(st.getColumn(0).getText());
        st.reset();
        if (old != key->value && exists(sql, ref.childTable, ref.childColumn, old))
            return QStringLiteral("%1 still refer to %2, so it cannot change to %3.")
                .arg(QLatin1String(ref.children), quoted(old), quoted(key->value));
    }
    return std::nullopt;
}

std::optional<QString> explainUnique(const DatabaseError& error, const char* table,
                                     const std::vector<SlotInfo>& changeSlots)
{
    const QString what = QString::fromUtf8(error.what());
    for (const UniqueColumn& u : kUniqueColumns) {
        if (qstrcmp(u.table, table) != 0 || !what.contains(QStringLiteral("%1.%2").arg(
                                                QLatin1String(u.table), QLatin1String(u.column))))
            continue;
        if (const SlotInfo* slot = slotFor(changeSlots, u.column))
            return QString::fromLatin1(u.taken).arg(quoted(slot->value));
    }
    return std::nullopt;
}

} // namespace

void cleanRow(const WorkbookLayout::SheetPlace& sheet, XlsxRow& row, int n, QStringList& warnings)
{
    const size_t columns = std::min(row.size(), sheet.layout->columns.size());
    auto column = [&](size_t i) {
        return QStringLiteral("column %1 (%2)")
            .arg(sheet.columnName(int(i)), QLatin1String(sheet.layout->columns[i].header));
    };
    auto rowName = [&] {
        return QStringLiteral("%1 row %2").arg(QLatin1String(sheet.layout->name)).arg(n);
    };
    for (size_t i = 0; i < columns; ++i) {
        if (!row[i])
            continue;
        if (row[i]->replaced)
            warnings << QStringLiteral(
                            "%1: bytes that are not UTF-8 text replaced by \"\uFFFD\" in %2.")
                            .arg(rowName(), column(i));
        if (row[i]->kind != XlsxCell::Kind::Text)
            continue;
        QString& text = row[i]->text;
        if (text.size() * 2 > FieldLimits::kMaxText) {
            const qsizetype length = FieldLimits::workbookLength(QStringView(text).trimmed());
            if (length > FieldLimits::kMaxText)
                throw RowRefusal{
                    QStringLiteral(
                        "%1 holds %2 characters, more than the %3 a workbook cell can hold.")
                        .arg(column(i), grouped(length), grouped(FieldLimits::kMaxText))};
        }
        if (FieldLimits::hasForbiddenControls(text)) {
            text.removeIf([](QChar c) { return FieldLimits::isForbiddenControl(c.unicode()); });
            warnings << QStringLiteral("%1: control characters removed from %2.")
                            .arg(rowName(), column(i));
        }
    }
}

QString dateAt(const XlsxRow& row, int position, const char* column)
{
    if (const std::optional<QString> date = import_cells::_safeDateStr(row, position))
        return *date;
    const XlsxCell& cell = *row[size_t(position)];
    if (cell.kind == XlsxCell::Kind::Date || cell.kind == XlsxCell::Kind::DateTime)
        throw RowRefusal{
            QStringLiteral("%1 %2 is not a date from the years 1900 to 9999.")
                .arg(QLatin1String(column), cell.dateTime.toUTC().date().toString(Qt::ISODate))};
    if (cell.dateStyled)
        throw RowRefusal{
            QStringLiteral(
                "%1 %2 (a number in a date format) is not a date from the years 1900 to 9999.")
                .arg(QLatin1String(column), cell.textForm())};
    QString shown = cell.textForm().trimmed();
    if (shown.size() > 40)
        shown = shown.left(40) + QChar(0x2026);
    throw RowRefusal{
        QStringLiteral("%1 \"%2\" is not a date (yyyy-MM-dd).").arg(QLatin1String(column), shown)};
}

std::optional<qint64> codeAt(const XlsxRow& row, int position, const char* what)
{
    if (position < 0 || size_t(position) >= row.size() || !row[size_t(position)])
        return std::nullopt;
    const XlsxCell& c = *row[size_t(position)];
    if (c.kind == XlsxCell::Kind::Whole) {
        if (c.whole > FieldLimits::kMaxCode || c.whole < -FieldLimits::kMaxCode)
            throw RowRefusal{tooManyDigits(what, QString::number(c.whole))};
        return c.whole;
    }
    if (c.kind == XlsxCell::Kind::Real) {
        // 1E+16 is what a spreadsheet makes of a long code: a whole number, but not one we keep.
        if (std::isfinite(c.real) && std::fabs(c.real) > double(FieldLimits::kMaxCode) &&
            std::trunc(c.real) == c.real)
            throw RowRefusal{tooManyDigits(what, c.textForm())};
        return std::nullopt;
    }
    const QString text = c.textForm().trimmed();
    if (const auto digits = digitCount(text); digits && *digits > FieldLimits::kMaxCodeDigits)
        throw RowRefusal{tooManyDigits(what, text)};
    return import_cells::wholeNumber(text);
}

double amountAt(const XlsxRow& row)
{
    const std::optional<double> amount = import_cells::_safeDouble(row);
    if (!amount)
        throw RowRefusal{
            QStringLiteral("amount \"%1\" is not a number.").arg(import_cells::_str(row, 2))};
    if (!FieldLimits::isAmountInRange(*amount))
        throw RowRefusal{
            QStringLiteral("amount %1 is larger than the books keep (at most %2).")
                .arg(import_cells::_str(row, 2), grouped(qint64(FieldLimits::kMaxAmount)))};
    return *amount;
}

QString explainRefusal(Sql& sql, const DatabaseError& error, const char* table,
                       const std::vector<SlotInfo>& changeSlots)
{
    std::optional<QString> why;
    if (error.isForeignKey())
        why = explainForeignKey(sql, table, changeSlots);
    else if (error.isUnique())
        why = explainUnique(error, table, changeSlots);
    return why.value_or(QString::fromUtf8(error.what()));
}

} // namespace import_checks
