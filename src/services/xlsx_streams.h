#pragma once

#include "services/xlsx_archive.h"
#include "services/xml_scanner.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <string>
#include <string_view>

// The XML of the workbook's parts as streams: Qt's pull parser for the small parts, our scanner
// for the sheets, and the package relationships between the parts.
namespace xlsx_internal {

// Undoes the _xHHHH_ escapes that writers use for control characters in strings.
inline QString unescapeOoxml(const QString& s)
{
    // Almost no string has an escape: a scan for the underscore is much cheaper than a substring search.
    const qsizetype first = s.indexOf(QLatin1Char('_'));
    if (first < 0 || s.indexOf(QLatin1String("_x"), first) < 0)
        return s;
    static const QRegularExpression re(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(s).mid(last, m.capturedStart() - last);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(s).mid(last);
    return out;
}

// A pull parser fed from an entry chunk by chunk.
class XmlStream {
public:
    // Without namespace processing (for the large parts) the parser skips resolving every name;
    // localName() then drops a prefix itself, as some producers write "x:row".
    XmlStream(const Archive& archive, const QString& name, bool namespaces = true)
        : m_entry(archive, name)
    {
        m_xml.setNamespaceProcessing(namespaces);
    }

    QStringView localName() const
    {
        QStringView n = m_xml.name();
        for (qsizetype i = 0; i < n.size(); ++i) {
            if (n[i] == QLatin1Char(':'))
                return n.mid(i + 1);
        }
        return n;
    }

    QXmlStreamReader::TokenType next()
    {
        for (;;) {
            const auto t = m_xml.readNext();
            if (t == QXmlStreamReader::EndDocument)
                drain();
            if (t != QXmlStreamReader::Invalid)
                return t;
            if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || m_eof)
                fail();
            const QByteArray chunk = m_entry.read();
            if (chunk.isEmpty()) {
                m_eof = true;
                fail();
            }
            countAttributes(chunk);
            m_xml.addData(chunk);
        }
    }
    QXmlStreamReader& xml() { return m_xml; }
    QString text() const { return m_xml.text().toString(); }
    qint64 consumed() const { return m_entry.consumed(); }

    void skipElement()
    {
        int depth = 1;
        while (depth > 0) {
            const auto t = next();
            if (t == QXmlStreamReader::StartElement)
                ++depth;
            else if (t == QXmlStreamReader::EndElement)
                --depth;
            else if (t == QXmlStreamReader::EndDocument)
                fail();
        }
    }

    [[noreturn]] void fail()
    {
        const bool cutShort =
            !m_xml.hasError() || m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError;
        throw XlsxError(damaged(m_entry.label(), cutShort));
    }

private:
    // The reader stops at the root's end tag; the entry is read to its end all the same, as the
    // zip library checks an entry's checksum only there.
    void drain()
    {
        while (!m_eof)
            m_eof = m_entry.read().isEmpty();
    }

    // QXmlStreamReader's check for repeated attributes takes time growing with the square of
    // their number, so elements with too many are refused before it sees them. Counted roughly:
    // the equals signs outside quotes in each start tag.
    void countAttributes(const QByteArray& chunk)
    {
        for (const char c : chunk) {
            switch (m_tag) {
            case Tag::Outside: m_tag = c == '<' ? Tag::Opened : Tag::Outside; break;
            case Tag::Opened: m_tag = (c == '!' || c == '?' || c == '/') ? Tag::Other : Tag::Start; m_attributes = 0; break;
            case Tag::Other: m_tag = c == '>' ? Tag::Outside : Tag::Other; break;
            case Tag::Start:
                if (c == '"' || c == '\'') {
                    m_quote = c;
                    m_tag = Tag::Quoted;
                } else if (c == '>') {
                    m_tag = Tag::Outside;
                } else if (c == '=' && ++m_attributes > XlsxReader::kMaxAttributes) {
                    throw XlsxError(QStringLiteral("The file is refused: %1 holds an element with more than %2 "
                                                   "attributes, which no real workbook needs.")
                                        .arg(m_entry.label())
                                        .arg(XlsxReader::kMaxAttributes));
                }
                break;
            case Tag::Quoted: m_tag = c == m_quote ? Tag::Start : Tag::Quoted; break;
            }
        }
    }

    EntryReader m_entry;
    QXmlStreamReader m_xml;
    bool m_eof = false;
    enum class Tag { Outside, Opened, Other, Start, Quoted } m_tag = Tag::Outside;
    char m_quote = 0;
    int m_attributes = 0;
};

// Copies the attribute list: call it once per element and keep the copy while reading values.
inline QStringView attr(const QXmlStreamAttributes& attrs, QLatin1String name)
{
    for (const auto& a : attrs) {
        const QStringView n = a.name();
        // Cells' attributes are one letter: compared here without a library call.
        if (n.size() == name.size() && (n.size() != 1 ? n == name : n[0] == QLatin1Char(name[0])))
            return a.value();
    }
    return {};
}

inline QString attr(const QXmlStreamReader& xml, QLatin1String name)
{
    return attr(xml.attributes(), name).toString();
}

// The relationship id of <sheet r:id="...">: an "id" attribute in a namespace.
inline QString relId(const QXmlStreamReader& xml)
{
    for (const auto& a : xml.attributes()) {
        if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
            return a.value().toString();
    }
    return {};
}

// Resolves a relationship target against the folder of the part that names it.
inline QString resolvePart(const QString& fromPart, const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QStringList parts = fromPart.split(QLatin1Char('/'));
    parts.removeLast();
    for (const QString& p : target.split(QLatin1Char('/'))) {
        if (p == QLatin1String(".."))
            (!parts.isEmpty()) ? void(parts.removeLast()) : void();
        else if (p != QLatin1String(".") && !p.isEmpty())
            parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

inline QString relsPartOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

struct Relationship {
    QString type;
    QString target;
};

inline QHash<QString, Relationship> readRels(const Archive& archive, const QString& relsPart, const QString& ownerPart)
{
    QHash<QString, Relationship> rels;
    if (!archive.has(relsPart))
        return rels;
    XmlStream s(archive, relsPart);
    for (auto t = s.next(); t != QXmlStreamReader::EndDocument; t = s.next()) {
        if (t == QXmlStreamReader::StartElement && s.localName() == QLatin1String("Relationship")) {
            if (attr(s.xml(), QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            rels.insert(attr(s.xml(), QLatin1String("Id")),
                        {attr(s.xml(), QLatin1String("Type")),
                         resolvePart(ownerPart, attr(s.xml(), QLatin1String("Target")))});
        }
    }
    return rels;
}

using Token = XmlScanner::Token;

// A part read through QXmlStreamReader, seen the way the sheet and shared-string readers below
// see the scanner: elements, text, and attribute values as UTF-8 bytes. It reads what the scanner
// cannot take (a DOCTYPE, another encoding), and serves as the reference the scanner is tested
// against.
class QtStream {
public:
    QtStream(const Archive& archive, const QString& name)
        : m_s(archive, name, false)
    {
    }
    Token next()
    {
        for (;;) {
            switch (m_s.next()) {
            case QXmlStreamReader::StartElement: return Token::Start;
            case QXmlStreamReader::EndElement: return Token::End;
            case QXmlStreamReader::Characters: return Token::Text;
            case QXmlStreamReader::EndDocument: return Token::EndDocument;
            default: break;
            }
        }
    }
    bool is(QLatin1StringView name) const { return m_s.localName() == name; }
    // Valid until the next call.
    QByteArrayView attribute(QLatin1StringView name)
    {
        m_value = attr(m_s.xml().attributes(), name).toUtf8();
        return m_value;
    }
    QString text() const { return m_s.text(); }
    // QXmlStreamReader refuses bytes that are not in the document's encoding.
    bool textReplaced() const { return false; }
    void skipElement() { m_s.skipElement(); }
    [[noreturn]] void fail() { m_s.fail(); }
    qint64 consumed() const { return m_s.consumed(); }

private:
    XmlStream m_s;
    QByteArray m_value;
};

// A part read through the scanner; its complaints become the reader's.
class ScanStream {
public:
    ScanStream(const Archive& archive, const QString& name)
        : m_entry(archive, name)
        , m_scan([this] { return m_entry.read(); })
    {
        m_scan.setMaxToken(kMaxTokenBytes);
        m_scan.setMaxAttributes(XlsxReader::kMaxAttributes);
    }
    Token next()
    {
        return guarded([&] { return m_scan.next(); });
    }
    bool is(QLatin1StringView name) const { return m_scan.is(name); }
    QByteArrayView attribute(QLatin1StringView name)
    {
        return guarded([&] { return m_scan.attribute(name); });
    }
    QString text()
    {
        return guarded([&] { return m_scan.text(); });
    }
    bool textReplaced() const { return m_scan.textReplaced(); }
    void skipElement()
    {
        guarded([&] { m_scan.skipElement(); });
    }
    // The scanner's words (`why`) describe the XML, not what the treasurer can do: left out.
    [[noreturn]] void fail(const QString& why = {})
    {
        throw XlsxError(damaged(m_entry.label(), why.isEmpty()));
    }
    qint64 consumed() const { return m_entry.consumed(); }

private:
    template <class F>
    auto guarded(F&& f) -> decltype(f())
    {
        try {
            return f();
        } catch (const XmlScanner::TooLarge& e) {
            throw XlsxError(QStringLiteral("The file is refused: %1 holds %2, which no real workbook needs.")
                                .arg(m_entry.label(), QString::fromUtf8(e.what())));
        } catch (const XmlScanner::EndsEarly&) {
            fail();
        } catch (const XmlScanner::Error& e) {
            fail(QString::fromUtf8(e.what()));
        }
    }

    // Room for the longest text a cell may hold, written with character references.
    static constexpr qsizetype kMaxTokenBytes = 16 * XlsxReader::kMaxCellChars;

    EntryReader m_entry;
    XmlScanner m_scan;
};

[[noreturn]] inline void refuseLongText(const QString& where)
{
    throw XlsxError(QStringLiteral("The file is refused: %1 holds a text longer than %2 characters, which no real "
                                   "workbook needs.")
                        .arg(where)
                        .arg(QLocale(QLocale::English).toString(qlonglong(XlsxReader::kMaxCellChars))));
}

// After a Start: the text inside the element up to its end, appended to `text`, which may not
// grow beyond the longest text a cell may hold. `replaced` is set when bytes that are not UTF-8
// were replaced.
template <class S> void appendElementText(S& s, QString& text, const QString& where, bool& replaced)
{
    int depth = 1;
    while (depth > 0) {
        switch (s.next()) {
        case Token::Start: ++depth; break;
        case Token::End: --depth; break;
        case Token::Text:
            // Usually the one and only piece: taken whole, without growing a string.
            if (text.isEmpty())
                text = s.text();
            else
                text += s.text();
            replaced = replaced || s.textReplaced();
            if (text.size() > XlsxReader::kMaxCellChars)
                refuseLongText(where);
            break;
        case Token::EndDocument: s.fail();
        }
    }
}

// A rich or plain string item (<si> or <is>): the text of its <t> elements, phonetic runs left out.
template <class S> QString readStringItem(S& s, const QString& where, bool& replaced)
{
    QString text;
    int depth = 1;
    while (depth > 0) {
        const Token t = s.next();
        if (t == Token::Start) {
            if (s.is(QLatin1StringView("t")))
                appendElementText(s, text, where, replaced);
            else if (s.is(QLatin1StringView("rPh")) || s.is(QLatin1StringView("phoneticPr")))
                s.skipElement();
            else
                ++depth;
        } else if (t == Token::End) {
            --depth;
        } else if (t == Token::EndDocument) {
            s.fail();
        }
    }
    return unescapeOoxml(text);
}

} // namespace xlsx_internal
