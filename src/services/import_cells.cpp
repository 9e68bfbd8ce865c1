#include "services/import_cells.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace import_cells {

namespace {

const XlsxCell* cellAt(const XlsxRow& row, int position)
{
    if (position < 0 || size_t(position) >= row.size() || !row[size_t(position)])
        return nullptr;
    return &*row[size_t(position)];
}

QString isoDay(const QDate& d)
{
    return QStringLiteral("%1-%2-%3")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

// The nearest whole number's digits, or nothing when the value is beyond a whole number's range
// (llround would give an unspecified value there).
std::optional<QString> noDecimals(double v)
{
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18)
        return std::nullopt;
    return QString::number(std::llround(v));
}

// A number written with grouping commas, in the international (1,250,000.50) or the Indian
// (12,50,000.50) style; nothing for any other use of a comma.
std::optional<double> groupedNumber(const QString& text)
{
    static const QRegularExpression grouped(
        QStringLiteral("^[+-]?(?:[0-9]{1,3}(?:,[0-9]{3})+|[0-9]{1,2}(?:,[0-9]{2})+,[0-9]{3})(?:\\.[0-9]+)?$"));
    if (!grouped.match(text).hasMatch())
        return std::nullopt;
    return realNumber(QString(text).remove(QLatin1Char(',')));
}

// A date typed as a text: year first (yyyy-M-d, yyyy/M/d) or day first (d/M/yyyy, d.M.yyyy,
// d-M-yyyy), each part with or without leading zeros; nothing unless it is a real calendar date
// with a four-digit year. Read by hand: it runs for every voucher of an import.
std::optional<QDate> textDate(QStringView text)
{
    int value[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int part = 0;
    QChar separator;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (++digits[part] > 4)
                return std::nullopt;
            value[part] = value[part] * 10 + (c.unicode() - '0');
        } else if ((c == QLatin1Char('-') || c == QLatin1Char('/') || c == QLatin1Char('.')) &&
                   digits[part] > 0 && part < 2 && (part == 0 || c == separator)) {
            separator = c;
            ++part;
        } else {
            return std::nullopt;
        }
    }
    if (part != 2 || digits[2] == 0)
        return std::nullopt;
    QDate d;
    if (digits[0] == 4 && separator != QLatin1Char('.') && digits[1] <= 2 && digits[2] <= 2)
        d = QDate(value[0], value[1], value[2]);
    else if (digits[2] == 4 && digits[0] <= 2 && digits[1] <= 2)
        d = QDate(value[2], value[1], value[0]);
    if (!d.isValid() || d.year() < 1000)
        return std::nullopt;
    return d;
}

} // namespace

QString _str(const XlsxRow& row, int position)
{
    const XlsxCell* c = cellAt(row, position);
    return c ? c->textForm().trimmed() : QString();
}

QString _safeStr(const XlsxRow& row, int position) { return _str(row, position); }

std::optional<qint64> wholeNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'))))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

std::optional<double> realNumber(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<double> _safeDouble(const XlsxRow& row)
{
    const XlsxCell* c = cellAt(row, 2);
    if (!c)
        return 0.0;
    if (c->kind == XlsxCell::Kind::Real)
        return std::isfinite(c->real) ? std::optional<double>(c->real) : std::nullopt;
    if (c->kind == XlsxCell::Kind::Whole)
        return double(c->whole);
    if (c->kind != XlsxCell::Kind::Text)
        return std::nullopt; // truth values, errors, uncalculated formulas, dates
    const QString text = c->text.trimmed();
    if (text.isEmpty())
        return 0.0;
    if (const auto v = realNumber(text))
        return v;
    return groupedNumber(text);
}

std::optional<QString> _safeDateStr(const XlsxRow& row, int position)
{
    const XlsxCell* c = cellAt(row, position);
    if (!c)
        return QString();
    if (c->kind == XlsxCell::Kind::Date || c->kind == XlsxCell::Kind::DateTime) {
        const QDate d = c->dateTime.toUTC().date();
        if (d.year() < 1900 || d.year() > 9999)
            return std::nullopt;
        return isoDay(d);
    }
    if (c->dateStyled)
        return std::nullopt; // a date format over a number no calendar date stands for
    const QString text = c->textForm().trimmed();
    if (text.isEmpty())
        return QString();
    if (text.contains(QLatin1Char('T'))) {
        // The date as written: an offset in the text is not applied.
        const QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (dt.isValid())
            return isoDay(dt.date());
    }
    if (const auto d = textDate(text))
        return isoDay(*d);
    return std::nullopt;
}

std::optional<QString> _safePhoneStr(const XlsxRow& row, int position)
{
    const XlsxCell* c = cellAt(row, position);
    if (!c)
        return std::nullopt;
    if (c->kind == XlsxCell::Kind::Real) {
        if (c->real == 0 || !std::isfinite(c->real))
            return std::nullopt;
        return noDecimals(c->real).value_or(c->textForm());
    }
    if (c->kind == XlsxCell::Kind::Whole) {
        if (c->whole == 0)
            return std::nullopt;
        return QString::number(c->whole);
    }
    const QString text = c->textForm().trimmed();
    if (text.isEmpty() || text == QLatin1String("null") || text == QLatin1String("0"))
        return std::nullopt;
    if (const auto v = realNumber(text))
        return noDecimals(*v).value_or(text);
    return text;
}

bool isBlank(const XlsxRow& row, int position)
{
    const XlsxCell* c = cellAt(row, position);
    if (!c)
        return true;
    switch (c->kind) {
    case XlsxCell::Kind::Text:
    case XlsxCell::Kind::Error:
    case XlsxCell::Kind::Time:
        return c->text.trimmed().isEmpty();
    case XlsxCell::Kind::Whole:
    case XlsxCell::Kind::Real:
    case XlsxCell::Kind::Date:
    case XlsxCell::Kind::DateTime:
    case XlsxCell::Kind::Bool:
        break;
    }
    return false;
}

bool holdsValue(const XlsxRow& row)
{
    for (size_t i = 0; i < row.size(); ++i) {
        if (!isBlank(row, int(i)))
            return true;
    }
    return false;
}

} // namespace import_cells
