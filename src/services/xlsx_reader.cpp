#include "services/xlsx_reader.h"

#include "services/xlsx_streams.h"

#include "services/xml_scanner.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <cstring>

XlsxError::XlsxError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

using namespace xlsx_internal;

namespace {

// A cell whose value its type cannot hold; `why` completes "cell B3 of the Donors sheet ".
struct CellRefusal {
    QString why;
};


enum class NumberKind { Plain, Date, DateTime, Time };

// Whether a number format shows a date, a time or both. Quoted text, escaped characters, fills,
// paddings and colour or locale brackets are left out; only the first section counts.
NumberKind classifyFormat(const QString& code)
{
    bool date = false, time = false, month = false;
    bool inQuote = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i].toLower();
        if (inQuote) {
            inQuote = c != QLatin1Char('"');
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuote = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char(';')) {
            break;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i);
            const QString inner = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            static const QRegularExpression elapsed(QStringLiteral("^(h+|m+|s+)$"));
            if (elapsed.match(inner).hasMatch())
                time = true;
            if (end < 0)
                break;
            i = end;
        } else if (c == QLatin1Char('d') || c == QLatin1Char('y')) {
            date = true;
        } else if (c == QLatin1Char('h') || c == QLatin1Char('s')) {
            time = true;
        } else if (c == QLatin1Char('m')) {
            month = true;
        } else if (c == QLatin1Char('a') && code.mid(i, 5).toLower() == QLatin1String("am/pm")) {
            time = true;
            i += 4;
        } else if (c == QLatin1Char('g') && code.mid(i, 7).toLower() == QLatin1String("general")) {
            i += 6;
        }
    }
    if (month && !time)
        date = true;
    if (date && time)
        return NumberKind::DateTime;
    if (date)
        return NumberKind::Date;
    if (time)
        return NumberKind::Time;
    return NumberKind::Plain;
}

NumberKind builtinFormat(int id)
{
    if (id >= 14 && id <= 17)
        return NumberKind::Date;
    if (id == 22)
        return NumberKind::DateTime;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return NumberKind::Time;
    return NumberKind::Plain;
}

int columnIndex(QByteArrayView ref)
{
    int col = 0;
    qsizetype i = 0;
    for (; i < ref.size(); ++i) {
        // Column letters are ASCII; anything else ends them (as the row's digits do).
        const char ch = ref[i];
        int letter;
        if (ch >= 'A' && ch <= 'Z')
            letter = ch - 'A' + 1;
        else if (ch >= 'a' && ch <= 'z')
            letter = ch - 'a' + 1;
        else
            break;
        col = col * 26 + letter;
        if (col > kMaxColumns)
            return -1;
    }
    return i == 0 ? -1 : col - 1;
}

// A whole number written in an attribute, white space around it allowed.
std::optional<int> attributeInt(QByteArrayView v)
{
    v = v.trimmed();
    if (v.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    const bool negative = v[0] == '-';
    if (negative || v[0] == '+')
        ++i;
    if (i == v.size())
        return std::nullopt;
    qint64 n = 0;
    for (; i < v.size(); ++i) {
        if (v[i] < '0' || v[i] > '9' || n > 1'000'000'000'000)
            return std::nullopt;
        n = n * 10 + (v[i] - '0');
    }
    n = negative ? -n : n;
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(n);
}

enum class CellType { Number, Shared, Str, Bool, Error, Date, Inline };

// The t attribute of a cell; an unknown type reads as a number, as no type does.
CellType cellType(QByteArrayView t)
{
    if (t == "s")
        return CellType::Shared;
    if (t == "inlineStr")
        return CellType::Inline;
    if (t == "str")
        return CellType::Str;
    if (t == "b")
        return CellType::Bool;
    if (t == "e")
        return CellType::Error;
    if (t == "d")
        return CellType::Date;
    return CellType::Number;
}

} // namespace

// ---------------------------------------------------------------------------------------------

QString xlsxColumnName(int position)
{
    QString letters;
    for (int n = position + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QLatin1Char(char('A' + (n - 1) % 26)));
    return letters;
}

QString XlsxCell::realText(double v)
{
    if (!std::isfinite(v))
        return std::isnan(v) ? QStringLiteral("NaN") : (v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
    QString s = QString::number(v, 'g', QLocale::FloatingPointShortest);
    // Plain digits for ordinary magnitudes, as amounts are read by people.
    if (s.contains(QLatin1Char('e')) && std::fabs(v) >= 1e-6 && std::fabs(v) < 1e21)
        s = QString::number(v, 'f', QLocale::FloatingPointShortest);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')))
        s += QStringLiteral(".0");
    return s;
}

QString XlsxCell::textForm() const
{
    switch (kind) {
    case Kind::Text:
    case Kind::Error:
    case Kind::Time: return text;
    case Kind::Whole: return QString::number(whole);
    case Kind::Real: return realText(real);
    case Kind::Date:
    case Kind::DateTime: return dateTime.toUTC().toString(Qt::ISODateWithMs);
    case Kind::Bool: return boolean ? QStringLiteral("true") : QStringLiteral("false");
    }
    return text;
}

struct XlsxReader::Impl {
    std::unique_ptr<Archive> archive;
    QStringList names;
    QStringList repeated;               // sheets not read: an earlier one has the name
    QHash<QString, QString> sheetParts; // name → part
    QStringList sharedStrings;
    QSet<qsizetype> replacedStrings;    // shared strings whose bytes were not all UTF-8
    std::vector<NumberKind> styleKinds; // by cellXfs index
    bool date1904 = false;
    XlsxReader::Parser parser = XlsxReader::Parser::Scanner;
    int columns = kMaxColumns; // cells kept per row

    void readWorkbook();
    void readSharedStrings(const QString& part);
    void readStyles(const QString& part);
    // Throws CellRefusal for a value its type cannot hold.
    std::optional<XlsxCell> makeCell(CellType type, int style, const QString& value, bool hasValue,
                                     std::optional<QString>& inlineText,
                                     const std::optional<QString>& formula, bool replaced) const;
    template <class S>
    void readRows(S& s, const QString& sheet, const RowFn& fn) const;
    QDateTime fromSerial(double serial) const;
};

QDateTime XlsxReader::Impl::fromSerial(double serial) const
{
    double days = std::floor(serial);
    qint64 ms = qint64(std::llround((serial - days) * 86400000.0));
    if (ms >= 86400000) {
        days += 1;
        ms = 0;
    }
    QDate base;
    if (date1904)
        base = QDate(1904, 1, 1);
    else if (days < 60)
        base = QDate(1899, 12, 31); // before the 1900 leap-year bug
    else
        base = QDate(1899, 12, 30);
    return QDateTime(base.addDays(qint64(days)), QTime(0, 0), Qt::UTC).addMSecs(ms);
}

std::optional<XlsxCell> XlsxReader::Impl::makeCell(CellType type, int style, const QString& value,
                                                   bool hasValue,
                                                   std::optional<QString>& inlineText,
                                                   const std::optional<QString>& formula,
                                                   bool replaced) const
{
    XlsxCell c;
    if (formula && !hasValue && type != CellType::Inline) {
        // Never calculated: no value to take, but not an empty cell either.
        c.kind = XlsxCell::Kind::Error;
        c.text = QLatin1Char('=') + *formula;
        return c;
    }
    if (type == CellType::Inline) {
        if (!inlineText)
            return std::nullopt;
        c.kind = XlsxCell::Kind::Text;
        c.text = std::move(*inlineText);
        c.replaced = replaced;
        return c;
    }
    if (!hasValue)
        return std::nullopt;
    c.fromFormula = formula.has_value();
    if (type == CellType::Shared) {
        bool ok = false;
        const qsizetype i = value.trimmed().toLongLong(&ok);
        if (!ok || i < 0 || i >= sharedStrings.size())
            throw CellRefusal{QStringLiteral(
                "refers to a text that is missing from the file, so the file is damaged.")};
        c.text = sharedStrings[i];
        c.replaced = !replacedStrings.isEmpty() && replacedStrings.contains(i);
        return c;
    }
    if (type == CellType::Str) {
        c.text = unescapeOoxml(value);
        c.replaced = replaced;
        return c;
    }
    if (type == CellType::Bool) {
        c.kind = XlsxCell::Kind::Bool;
        c.boolean = value.trimmed() == QLatin1String("1") || value.trimmed() == QLatin1String("true");
        return c;
    }
    if (type == CellType::Error) {
        c.kind = XlsxCell::Kind::Error;
        c.text = value;
        c.replaced = replaced;
        return c;
    }
    if (type == CellType::Date) {
        const QString v = value.trimmed();
        QDateTime dt = QDateTime::fromString(v, Qt::ISODateWithMs);
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(v, Qt::ISODate);
            if (!d.isValid())
                throw CellRefusal{
                    QStringLiteral("holds the date \"%1\", which is not a date.").arg(v)};
            dt = QDateTime(d, QTime(0, 0), Qt::UTC);
        } else if (dt.timeSpec() == Qt::LocalTime) {
            // The written wall-clock time, not converted.
            dt = QDateTime(dt.date(), dt.time(), Qt::UTC);
        }
        c.kind = v.contains(QLatin1Char('T')) ? XlsxCell::Kind::DateTime : XlsxCell::Kind::Date;
        c.dateTime = dt.toUTC();
        return c;
    }
    // A number ("n" or no type).
    const QString v = value.trimmed();
    if (v.isEmpty())
        return std::nullopt;
    bool plainDigits = true;
    for (const QChar ch : v) {
        if (ch == QLatin1Char('.') || ch == QLatin1Char('e') || ch == QLatin1Char('E')) {
            plainDigits = false;
            break;
        }
    }
    bool ok = false;
    if (plainDigits) {
        c.whole = v.toLongLong(&ok);
        if (ok)
            c.kind = XlsxCell::Kind::Whole;
    }
    if (!ok) {
        c.real = v.toDouble(&ok);
        if (!ok)
            throw CellRefusal{QStringLiteral("holds \"%1\", which is not a number.").arg(v)};
        c.kind = XlsxCell::Kind::Real;
    }
    const NumberKind nk = style >= 0 && size_t(style) < styleKinds.size() ? styleKinds[size_t(style)] : NumberKind::Plain;
    const double serial = c.kind == XlsxCell::Kind::Whole ? double(c.whole) : c.real;
    c.dateStyled = nk == NumberKind::Date || nk == NumberKind::DateTime;
    if (nk != NumberKind::Plain && serial >= 0 && serial < 2958466) {
        const QDateTime dt = fromSerial(serial);
        if (nk == NumberKind::Time) {
            c.kind = XlsxCell::Kind::Time;
            c.text = dt.time().toString(QStringLiteral("HH:mm:ss"));
        } else {
            c.kind = nk == NumberKind::Date ? XlsxCell::Kind::Date : XlsxCell::Kind::DateTime;
            c.dateTime = dt;
        }
    }
    return c;
}

void XlsxReader::Impl::readWorkbook()
{
    // The package's relationships name the workbook part; the usual place is the fallback.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const auto& r : readRels(*archive, QStringLiteral("_rels/.rels"), QString())) {
        if (r.type.endsWith(QLatin1String("/officeDocument")))
            workbookPart = r.target;
    }
    if (!archive->has(workbookPart))
        throw XlsxError(notAWorkbook(QStringLiteral("it holds no workbook.")));

    const auto rels = readRels(*archive, relsPartOf(workbookPart), workbookPart);
    QString sharedPart, stylesPart;
    for (const auto& r : rels) {
        if (r.type.endsWith(QLatin1String("/sharedStrings")))
            sharedPart = r.target;
        else if (r.type.endsWith(QLatin1String("/styles")))
            stylesPart = r.target;
    }

    XmlStream s(*archive, workbookPart);
    for (auto t = s.next(); t != QXmlStreamReader::EndDocument; t = s.next()) {
        if (t != QXmlStreamReader::StartElement)
            continue;
        const auto name = s.localName();
        if (name == QLatin1String("workbookPr")) {
            const auto v = attr(s.xml(), QLatin1String("date1904"));
            date1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (name == QLatin1String("sheet")) {
            const QString sheetName = attr(s.xml(), QLatin1String("name"));
            const auto rel = rels.find(relId(s.xml()));
            if (rel == rels.end() || !rel->type.endsWith(QLatin1String("/worksheet")))
                continue; // chart sheets and the like hold no rows
            if (names.contains(sheetName)) {
                repeated << sheetName;
                continue;
            }
            names << sheetName;
            sheetParts.insert(sheetName, rel->target);
            archive->setLabel(rel->target, QStringLiteral("the %1 sheet").arg(sheetName));
        }
    }
    if (s.xml().hasError())
        s.fail();
    // Named by what they hold, whatever the producer called them.
    if (!sharedPart.isEmpty() && archive->has(sharedPart)) {
        archive->setLabel(sharedPart, QStringLiteral("the part holding its texts"));
        readSharedStrings(sharedPart);
    }
    if (!stylesPart.isEmpty() && archive->has(stylesPart)) {
        archive->setLabel(stylesPart, QStringLiteral("the part holding its cell formats"));
        readStyles(stylesPart);
    }
}

void XlsxReader::Impl::readSharedStrings(const QString& part)
{
    const QString where = QStringLiteral("a shared string");
    auto read = [this, &where](auto& s) {
        sharedStrings.clear();
        replacedStrings.clear();
        qint64 chars = 0;
        for (auto t = s.next(); t != Token::EndDocument; t = s.next()) {
            if (t != Token::Start || !s.is(QLatin1StringView("si")))
                continue;
            if (sharedStrings.size() == XlsxReader::kMaxSharedStrings) {
                throw XlsxError(QStringLiteral("The file is refused: it holds more than %1 shared strings, which no "
                                               "real workbook needs.")
                                    .arg(QLocale(QLocale::English).toString(qlonglong(XlsxReader::kMaxSharedStrings))));
            }
            bool replaced = false;
            sharedStrings << readStringItem(s, where, replaced);
            if (replaced)
                replacedStrings.insert(sharedStrings.size() - 1);
            chars += sharedStrings.back().size();
            if (chars > XlsxReader::kMaxSharedChars) {
                throw XlsxError(QStringLiteral("The file is refused: its shared strings hold more than %1 characters "
                                               "in all, which no real workbook needs.")
                                    .arg(QLocale(QLocale::English).toString(qlonglong(XlsxReader::kMaxSharedChars))));
            }
        }
    };
    if (parser == XlsxReader::Parser::Scanner) {
        try {
            ScanStream s(*archive, part);
            read(s);
            return;
        } catch (const XmlScanner::Unsupported&) {
            // read below by the full XML reader
        }
    }
    QtStream s(*archive, part);
    read(s);
}

void XlsxReader::Impl::readStyles(const QString& part)
{
    QHash<int, NumberKind> custom;
    bool inCellXfs = false;
    XmlStream s(*archive, part);
    for (auto t = s.next(); t != QXmlStreamReader::EndDocument; t = s.next()) {
        if (t == QXmlStreamReader::StartElement) {
            const auto name = s.localName();
            if (name == QLatin1String("numFmt")) {
                custom.insert(attr(s.xml(), QLatin1String("numFmtId")).toInt(),
                              classifyFormat(attr(s.xml(), QLatin1String("formatCode"))));
            } else if (name == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (name == QLatin1String("xf") && inCellXfs) {
                const int id = attr(s.xml(), QLatin1String("numFmtId")).toInt();
                styleKinds.push_back(custom.contains(id) ? custom.value(id) : builtinFormat(id));
            }
        } else if (t == QXmlStreamReader::EndElement && s.localName() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
}

XlsxReader::XlsxReader(std::unique_ptr<Impl> impl)
    : d(std::move(impl))
{
}

XlsxReader::~XlsxReader() = default;

// The workbook's sheet list, shared strings and styles, read from an opened archive.
static std::unique_ptr<XlsxReader::Impl> readImpl(std::unique_ptr<Archive> archive, XlsxReader::Parser parser)
{
    auto impl = std::make_unique<XlsxReader::Impl>();
    impl->parser = parser;
    impl->archive = std::move(archive);
    impl->readWorkbook();
    return impl;
}

std::unique_ptr<XlsxReader> XlsxReader::open(const QString& path, Parser parser)
{
    return std::unique_ptr<XlsxReader>(new XlsxReader(readImpl(std::make_unique<Archive>(path), parser)));
}

std::unique_ptr<XlsxReader> XlsxReader::openData(const QByteArray& data, Parser parser)
{
    return std::unique_ptr<XlsxReader>(new XlsxReader(readImpl(std::make_unique<Archive>(data), parser)));
}

void XlsxReader::keepColumns(int columns) { d->columns = std::clamp(columns, 0, kMaxColumns); }

QStringList XlsxReader::sheetNames() const { return d->names; }

bool XlsxReader::hasSheet(const QString& name) const { return d->sheetParts.contains(name); }

QStringList XlsxReader::repeatedSheets() const
{
    return d->repeated;
}

qint64 XlsxReader::sheetSize(const QString& name) const
{
    const auto it = d->sheetParts.find(name);
    return it == d->sheetParts.end() ? 0 : d->archive->size(*it);
}

void XlsxReader::forEachRow(const QString& sheet, const RowFn& fn) const
{
    const auto part = d->sheetParts.find(sheet);
    if (part == d->sheetParts.end())
        return;
    if (!d->archive->has(*part))
        throw XlsxError(
            notAWorkbook(QStringLiteral("the %1 sheet is missing from the file.").arg(sheet)));
    if (d->parser == Parser::Scanner) {
        bool delivered = false;
        try {
            ScanStream s(*d->archive, *part);
            d->readRows(s, sheet, [&](int index, XlsxRow& row, qint64 consumed) {
                delivered = true;
                fn(index, row, consumed);
            });
            return;
        } catch (const XmlScanner::Unsupported&) {
            // The other parser may read the sheet only from its start: rows handed out already
            // would come twice.
            if (delivered)
                throw XlsxError(damaged(QStringLiteral("the %1 sheet").arg(sheet)));
        }
    }
    QtStream s(*d->archive, *part);
    d->readRows(s, sheet, fn);
}

template <class S>
void XlsxReader::Impl::readRows(S& s, const QString& sheet, const RowFn& fn) const
{
    bool inData = false;
    int rowIndex = -1;
    XlsxRow row;
    size_t width = 0;
    for (auto t = s.next(); t != Token::EndDocument; t = s.next()) {
        if (t == Token::End && s.is(QLatin1StringView("sheetData")))
            inData = false;
        if (t != Token::Start)
            continue;
        if (s.is(QLatin1StringView("sheetData"))) {
            inData = true;
            continue;
        }
        if (!inData || !s.is(QLatin1StringView("row"))) {
            if (inData)
                s.skipElement();
            continue;
        }
        // Checked before any arithmetic: the number is the file's, and may be anything.
        const std::optional<int> r = attributeInt(s.attribute(QLatin1StringView("r")));
        const qint64 number = r ? qint64(*r) : qint64(rowIndex) + 2;
        if (number < 1 || number > kMaxRows)
            throw XlsxError(notAWorkbook(
                QStringLiteral("the %1 sheet has a row numbered %2.").arg(sheet).arg(number)));
        // Rows come in ascending order in every workbook; a row again or out of turn would be
        // imported twice or in the wrong place.
        if (number <= qint64(rowIndex) + 1)
            throw XlsxError(notAWorkbook(QStringLiteral("the %1 sheet has row %2 after row %3.")
                                             .arg(sheet)
                                             .arg(number)
                                             .arg(rowIndex + 1)));
        rowIndex = int(number - 1);
        // The callee may have taken the last row's cells: keep room for as many again.
        row.clear();
        row.reserve(width);
        int col = -1;
        int cells = 0;
        const QString where = QStringLiteral("row %1 of the %2 sheet").arg(rowIndex + 1).arg(sheet);
        // Cells of this row.
        for (auto ct = s.next(); !(ct == Token::End && s.is(QLatin1StringView("row"))); ct = s.next()) {
            if (ct == Token::EndDocument)
                s.fail();
            if (ct != Token::Start)
                continue;
            if (!s.is(QLatin1StringView("c"))) {
                s.skipElement();
                continue;
            }
            if (++cells > XlsxReader::kMaxCellsPerRow) {
                throw XlsxError(QStringLiteral("The file is refused: %1 has more than %2 cells, which no real "
                                               "workbook needs.")
                                    .arg(where, QLocale(QLocale::English).toString(XlsxReader::kMaxCellsPerRow)));
            }
            const QByteArrayView ref = s.attribute(QLatin1StringView("r"));
            // A cell beyond the last column of a sheet reads as -1.
            const int c = !ref.isEmpty() ? columnIndex(ref) : col + 1 < kMaxColumns ? col + 1 : -1;
            const CellType type = cellType(s.attribute(QLatin1StringView("t")));
            const int style = attributeInt(s.attribute(QLatin1StringView("s"))).value_or(0);
            QString value;
            bool hasValue = false;
            bool replaced = false;
            std::optional<QString> inlineText;
            std::optional<QString> formula;
            for (auto vt = s.next(); !(vt == Token::End && s.is(QLatin1StringView("c"))); vt = s.next()) {
                if (vt == Token::EndDocument)
                    s.fail();
                if (vt != Token::Start)
                    continue;
                if (s.is(QLatin1StringView("v"))) {
                    value.clear();
                    appendElementText(s, value, where, replaced);
                    hasValue = true;
                } else if (s.is(QLatin1StringView("is"))) {
                    inlineText = readStringItem(s, where, replaced);
                } else if (s.is(QLatin1StringView("f"))) {
                    QString text;
                    bool ignored = false;
                    appendElementText(s, text, where, ignored);
                    formula = std::move(text);
                } else {
                    s.skipElement(); // extensions
                }
            }
            if (c < 0)
                continue;
            col = c;
            if (c >= columns)
                continue; // read and checked, but not kept
            std::optional<XlsxCell> cell;
            try {
                cell = makeCell(type, style, value, hasValue, inlineText, formula, replaced);
            } catch (const CellRefusal& refusal) {
                // The cell as the spreadsheet program shows it.
                throw XlsxError(notAWorkbook(QStringLiteral("cell %1%2 of the %3 sheet %4")
                                                 .arg(xlsxColumnName(c))
                                                 .arg(rowIndex + 1)
                                                 .arg(sheet, refusal.why)));
            }
            if (cell) {
                if (row.size() <= size_t(c))
                    row.resize(size_t(c) + 1);
                row[size_t(c)] = std::move(cell);
            }
        }
        width = std::max(width, row.size());
        fn(rowIndex, row, s.consumed());
    }
}

std::optional<std::pair<int, XlsxRow>> XlsxReader::firstRow(const QString& sheet) const
{
    struct Found {};
    std::optional<std::pair<int, XlsxRow>> first;
    try {
        forEachRow(sheet, [&](int index, XlsxRow& row, qint64) {
            first.emplace(index, std::move(row));
            throw Found{};
        });
    } catch (const Found&) {
        // read no further
    }
    return first;
}

std::vector<XlsxRow> XlsxReader::readAll(const QString& sheet) const
{
    std::vector<XlsxRow> rows;
    forEachRow(sheet, [&](int index, const XlsxRow& row, qint64) {
        if (rows.size() <= size_t(index))
            rows.resize(size_t(index) + 1);
        rows[size_t(index)] = row;
    });
    return rows;
}

namespace {

// Counts the "<row" start tags of a sheet's XML as it streams by. A tag split between two chunks
// counts once: the last bytes of a chunk wait, joined with the next chunk's first bytes.
class RowTagCounter {
public:
    void feed(const char* data, size_t size)
    {
        // Across the seam: the kept bytes with as many of the new ones as a tag needs.
        std::string seam = m_edge;
        seam.append(data, std::min(size, kTag.size()));
        count(seam.data(), seam.size(), m_edge.size());
        count(data, size, size);
        // The last bytes of all seen so far, where a tag may begin whose next byte is to come.
        if (size >= kTag.size())
            m_edge.assign(data + size - kTag.size(), kTag.size());
        else
            m_edge = seam.substr(seam.size() - std::min(seam.size(), kTag.size()));
    }
    qint64 rows() const { return m_rows; }

private:
    static constexpr std::string_view kTag = "<row";

    // Counts the tags that begin before `startsBefore` and whose next byte is in the data.
    void count(const char* data, size_t size, size_t startsBefore)
    {
        const char* end = data + size;
        const char* at = data;
        while (const void* found = memmem(at, size_t(end - at), kTag.data(), kTag.size())) {
            const char* tag = static_cast<const char*>(found);
            if (size_t(tag - data) >= startsBefore || tag + kTag.size() >= end)
                break;
            const char next = tag[kTag.size()];
            if (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\n' ||
                next == '\r')
                ++m_rows;
            at = tag + kTag.size();
        }
    }

    std::string m_edge;
    qint64 m_rows = 0;
};

} // namespace

QHash<QString, qint64> XlsxReader::checkEveryPart() const
{
    QHash<QString, QString> sheetOfPart; // part, lower-cased → sheet
    for (auto it = d->sheetParts.cbegin(); it != d->sheetParts.cend(); ++it)
        sheetOfPart.insert(it.value().toLower(), it.key());
    QHash<QString, qint64> rows;
    zip_t* zip = d->archive->handle();
    std::vector<char> buffer(1 << 18);
    const zip_int64_t entries = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* name = zip_get_name(zip, zip_uint64_t(i), 0);
        if (!name)
            throw XlsxError(notAWorkbook(QStringLiteral("its list of parts is damaged.")));
        const QString part = QString::fromUtf8(name);
        const QString label = d->archive->label(part);
        // Reading an entry to its end makes libzip check it against its CRC.
        zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (!file)
            throw XlsxError(notAWorkbook(QStringLiteral("%1 cannot be opened.").arg(label)));
        const auto sheet = sheetOfPart.constFind(part.toLower());
        RowTagCounter counter;
        zip_int64_t n;
        while ((n = zip_fread(file, buffer.data(), buffer.size())) > 0) {
            if (sheet != sheetOfPart.cend())
                counter.feed(buffer.data(), size_t(n));
        }
        const QString why = n < 0 ? QString::fromUtf8(zip_file_strerror(file)) : QString();
        zip_fclose(file);
        if (n < 0)
            throw XlsxError(notAWorkbook(QStringLiteral("%1 is damaged (%2).").arg(label, why)));
        if (sheet != sheetOfPart.cend())
            rows.insert(*sheet, counter.rows());
    }
    return rows;
}
