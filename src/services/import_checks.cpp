/*
 * Checks and cleans the cells of one backup row before it is written, turning any value the books
 * cannot hold into a RowRefusal whose text names the column and the value. cleanRow runs over the
 * whole row, adding warnings for replaced bytes and removed control characters and refusing texts
 * that are too long. dateAt, codeAt and amountAt each read one cell through import_cells and throw
 * when that reader finds no value or the value is out of range. Numbers in messages are grouped in
 * a fixed US English style, so they read the same whatever the system locale.
 */
#include "services/import_checks.h"

#include "database/field_limits.h"
#include "services/backup_sheets.h"
#include "services/import_cells.h"

#include <QLocale>

#include <cmath>

namespace import_checks {

namespace {

// 1250000 becomes "1,250,000" under any system locale.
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
    // An empty text or a lone sign holds no digits and is no number.
    if (digits == 0)
        return std::nullopt;
    // Leading zeros add no digits to the number.
    qsizetype first = (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')) ? 1 : 0;
    // Stops before the last character, so "000" still counts one digit; "-0042" starts with 4
    // digits, skips two zeros and gives 2.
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

} // namespace

void cleanRow(const WorkbookLayout::SheetPlace& sheet, XlsxRow& row, int n, QStringList& warnings)
{
    // Only cells under a column the layout names are checked; cells beyond it are left as they
    // are.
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
        // The replacement warning applies to a cell of any kind, so it comes before the text-only
        // checks.
        if (row[i]->replaced)
            warnings << QStringLiteral(
                            "%1: bytes that are not UTF-8 text replaced by \"\uFFFD\" in %2.")
                            .arg(rowName(), column(i));
        if (row[i]->kind != XlsxCell::Kind::Text)
            continue;
        QString& text = row[i]->text;
        // The exact length of the trimmed text is measured only when twice its size passes the
        // limit, which skips the measure for short texts.
        if (text.size() * 2 > FieldLimits::kMaxText) {
            const qsizetype length = FieldLimits::workbookLength(QStringView(text).trimmed());
            if (length > FieldLimits::kMaxText)
                throw RowRefusal{
                    QStringLiteral(
                        "%1 holds %2 characters, more than the %3 a workbook cell can hold.")
                        .arg(column(i), grouped(length), grouped(FieldLimits::kMaxText))};
        }
        // Removes the characters in place, so the row that is written is the cleaned one, with one
        // warning per cell.
        if (FieldLimits::hasForbiddenControls(text)) {
            text.removeIf([](QChar c) { return FieldLimits::isForbiddenControl(c.unicode()); });
            warnings << QStringLiteral("%1: control characters removed from %2.")
                            .arg(rowName(), column(i));
        }
    }
}

// _safeDateStr gives an empty text for a missing cell, so the cell dereferenced below always
// exists.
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
    // A long text is cut to 40 characters plus an ellipsis to keep the message short.
    if (shown.size() > 40)
        shown = shown.left(40) + QChar(0x2026);
    throw RowRefusal{
        QStringLiteral("%1 \"%2\" is not a date (yyyy-MM-dd).").arg(QLatin1String(column), shown)};
}

// Nothing for a missing cell, for a real number within range, or for a text that is not plain
// digits. Whole cells beyond kMaxCode (either sign), long whole reals, and texts with too many
// digits are refused.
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
    // Leading zeros are not counted, so "000123" is three digits. The digit count is checked
    // before wholeNumber so the message shows the text as typed.
    if (const auto digits = digitCount(text); digits && *digits > FieldLimits::kMaxCodeDigits)
        throw RowRefusal{tooManyDigits(what, text)};
    return import_cells::wholeNumber(text);
}

// A missing or empty cell is the amount 0. A word is refused with the cell's text shown, and an
// amount out of the books' range is refused with the maximum.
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

} // namespace import_checks
