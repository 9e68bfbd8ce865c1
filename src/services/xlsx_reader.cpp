/*
 * Reads an xlsx workbook's sheets as rows of typed cells. Opening reads the package relationships,
 * then the workbook part (sheet names, the 1904 date flag), then the shared strings and the
 * styles, all into Impl. forEachRow then streams one sheet's XML and builds each row's cells with
 * makeCell. It hands each finished row to a callback. Two parsers are used: XmlScanner through
 * ScanStream, with a fallback to QXmlStreamReader through QtStream when the scanner reports
 * Unsupported. Every stream sits on an EntryReader, so each part is held to the size limits while
 * it streams. Malformed or oversized input becomes an XlsxError worded for the user.
 * checkEveryPart reads every entry to its end so libzip checks its checksum, and counts each
 * sheet's row tags.
 */
#include "services/xlsx_reader.h"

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

namespace {

constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

QString notAWorkbook(const QString& why)
{
    return QStringLiteral("The file is not a readable .xlsx workbook: %1").arg(why);
}

// A part whose XML or packed data is broken. The parser's own words would tell a treasurer nothing.
QString damaged(const QString& part, bool cutShort = false)
{
    return notAWorkbook(
        QStringLiteral("%1 is %2. Use another copy of the backup, or open the file in your "
                       "spreadsheet program and save it again.")
            .arg(part, cutShort ? QStringLiteral("cut short") : QStringLiteral("damaged")));
}

// The first bytes of an OLE compound file: what an encrypted Office workbook, or an .xls one, is.
bool isCompoundFile(const QByteArray& head)
{
    return head.startsWith(QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
}

// A cell whose value its type cannot hold; `why` completes "cell B3 of the Donors sheet ".
struct CellRefusal {
    // makeCell throws CellRefusal, and readRows prefixes the cell's address and sheet before
    // rethrowing it as an XlsxError.
    QString why;
};


// Undoes the _xHHHH_ escapes that writers use for control characters in strings.
QString unescapeOoxml(const QString& s)
{
    // Almost no string has an escape: a scan for the underscore is much cheaper than a substring search.
    const qsizetype first = s.indexOf(QLatin1Char('_'));
    // Example: "a_b" has an underscore but no "_x" after it, so it comes back unchanged without
    // the regular expression running.
    if (first < 0 || s.indexOf(QLatin1String("_x"), first) < 0)
        return s;
    // Matches only an escape of exactly four hex digits closed by an underscore. Example:
    // "a_x0009_b" becomes "a", a tab, then "b". "_x41_" is left as it is.
    static const QRegularExpression re(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(s).mid(last, m.capturedStart() - last);
        // The pattern has already checked the four digits, so toUShort in base 16 cannot fail
        // here.
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(s).mid(last);
    return out;
}

// ---------------------------------------------------------------------------------------------
// The zip archive and its entries, read in chunks with the bomb limits enforced as bytes arrive.

class Archive {
public:
    explicit Archive(const QString& path)
    {
        int err = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
        if (!m_zip) {
            QFile f(path);
            refuse(err, f.open(QIODevice::ReadOnly) ? f.read(8) : QByteArray());
        }
    }
    explicit Archive(const QByteArray& data)
        : m_data(data)
    {
        zip_error_t ze;
        zip_error_init(&ze);
        zip_source_t* src = zip_source_buffer_create(m_data.constData(), zip_uint64_t(m_data.size()), 0, &ze);
        if (src) {
            m_zip = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
            if (!m_zip)
                zip_source_free(src);
        }
        const int err = zip_error_code_zip(&ze);
        zip_error_fini(&ze);
        if (!m_zip)
            refuse(err, m_data.left(8));
    }
    [[noreturn]] static void refuse(int err, const QByteArray& head)
    {
        if (err == ZIP_ER_OPEN || err == ZIP_ER_READ || err == ZIP_ER_NOENT) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, err);
            const QString why = QString::fromUtf8(zip_error_strerror(&ze));
            zip_error_fini(&ze);
            throw XlsxError(QStringLiteral("The file could not be read: %1").arg(why));
        }
        if (err == ZIP_ER_EXISTS)
            throw XlsxError(notAWorkbook(
                QStringLiteral("it holds two parts of the same name, which no spreadsheet "
                               "program writes, so it has been altered or damaged. Use "
                               "another copy of the backup.")));
        if (err == ZIP_ER_NOZIP && isCompoundFile(head))
            throw XlsxError(notAWorkbook(
                QStringLiteral("it is protected with a password, or it is an older .xls "
                               "workbook. Open it in your spreadsheet program and save it as "
                               "an .xlsx workbook without a password.")));
        throw XlsxError(notAWorkbook(QStringLiteral("it is not a zip archive, or it is damaged or cut short.")));
    }
    ~Archive()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // The entry's index, or -1. Part names in a package are case-insensitive.
    zip_int64_t locate(const QString& name) const
    {
        return zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
    }
    bool has(const QString& name) const { return locate(name) >= 0; }
    qint64 size(const QString& name) const
    {
        zip_stat_t st;
        const zip_int64_t i = locate(name);
        if (i < 0 || zip_stat_index(m_zip, zip_uint64_t(i), 0, &st) != 0)
            return 0;
        return (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
    }
    zip_t* handle() const { return m_zip; }

    // Messages name a part the way the user knows it ("the Donors sheet"), never by its path.
    void setLabel(const QString& part, const QString& label) { m_labels.insert(part.toLower(), label); }
    QString label(const QString& part) const
    {
        const QString key = part.toLower();
        if (const auto it = m_labels.find(key); it != m_labels.end())
            return *it;
        if (key.endsWith(QLatin1String(".rels")))
            return QStringLiteral("the list of its parts");
        if (key.contains(QLatin1String("sharedstrings")))
            return QStringLiteral("the part holding its texts");
        if (key.contains(QLatin1String("styles")))
            return QStringLiteral("the part holding its cell formats");
        if (key.contains(QLatin1String("workbook")))
            return QStringLiteral("its list of sheets");
        if (key.contains(QLatin1String("worksheets")))
            return QStringLiteral("one of its sheets");
        return QStringLiteral("one of its parts");
    }

private:
    QByteArray m_data; // the workbook opened from memory
    zip_t* m_zip = nullptr;
    QHash<QString, QString> m_labels;
};

class EntryReader {
public:
    EntryReader(const Archive& archive, const QString& name)
        : m_name(archive.label(name))
    {
        const zip_int64_t index = archive.locate(name);
        if (index < 0)
            throw XlsxError(notAWorkbook(QStringLiteral("%1 is missing.").arg(m_name)));
        zip_stat_t st;
        if (zip_stat_index(archive.handle(), zip_uint64_t(index), 0, &st) != 0)
            throw XlsxError(notAWorkbook(QStringLiteral("%1 cannot be read.").arg(m_name)));
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            throw XlsxError(notAWorkbook(
                QStringLiteral("%1 is encrypted with a password. Save the workbook again "
                               "without a password and import that copy.")
                    .arg(m_name)));
        m_compressed = (st.valid & ZIP_STAT_COMP_SIZE) ? qint64(st.comp_size) : 0;
        const qint64 declared = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        m_limit = std::min(XlsxReader::kMaxEntrySize, XlsxReader::kMaxRatio * std::max<qint64>(m_compressed, 1));
        checkLimit(declared);
        m_file = zip_fopen_index(archive.handle(), zip_uint64_t(index), 0);
        if (!m_file)
            throw XlsxError(notAWorkbook(QStringLiteral("%1 cannot be opened.").arg(m_name)));
    }
    ~EntryReader()
    {
        if (m_file)
            zip_fclose(m_file);
    }
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;

    // The next chunk; empty at the end of the entry.
    QByteArray read()
    {
        QByteArray buf(64 * 1024, Qt::Uninitialized);
        const zip_int64_t n = zip_fread(m_file, buf.data(), zip_uint64_t(buf.size()));
        if (n < 0)
            throw XlsxError(damaged(m_name));
        buf.truncate(qsizetype(n));
        m_total += n;
        checkLimit(m_total);
        return buf;
    }
    qint64 consumed() const { return m_total; }
    // The part as the user knows it, for messages.
    const QString& label() const { return m_name; }

    QByteArray readAll()
    {
        QByteArray all;
        for (QByteArray chunk = read(); !chunk.isEmpty(); chunk = read())
            all += chunk;
        return all;
    }

private:
    void checkLimit(qint64 size) const
    {
        if (size > m_limit) {
            throw XlsxError(QStringLiteral("The file is refused: %1 would expand to more than %2 "
                                           "(1 GiB, or 1,000 times its packed size), which no real workbook needs.")
                                .arg(m_name, size > XlsxReader::kMaxEntrySize ? QStringLiteral("1 GiB")
                                                                               : QStringLiteral("%1 bytes").arg(m_limit)));
        }
    }

    QString m_name;
    zip_file_t* m_file = nullptr;
    qint64 m_compressed = 0;
    qint64 m_limit = 0;
    qint64 m_total = 0;
};

// A pull parser fed from an entry chunk by chunk.
class XmlStream {
public:
    // Without namespace processing (for the large parts) the parser skips resolving every name;
    // localName() then drops a prefix itself, as some producers write "x:row".
    XmlStream(const Archive& archive, const QString& name, bool namespaces = true)
        : m_entry(archive, name)
    {
        // Namespace processing is on by default, which relId relies on to see an attribute's
        // namespace URI.
        m_xml.setNamespaceProcessing(namespaces);
    }

    QStringView localName() const
    {
        QStringView n = m_xml.name();
        // Everything up to and including the first colon is dropped, so "x:row" and "row" both
        // read as "row".
        for (qsizetype i = 0; i < n.size(); ++i) {
            if (n[i] == QLatin1Char(':'))
                return n.mid(i + 1);
        }
        return n;
    }

    // When QXmlStreamReader runs out of data it reports PrematureEndOfDocumentError. Feeding the
    // next chunk lets it resume where it stopped. Any other error, or running out once the entry
    // has ended, goes to fail(). Attributes are counted on each chunk before the parser sees it.
    QXmlStreamReader::TokenType next()
    {
        for (;;) {
            const auto t = m_xml.readNext();
            // The rest of the entry is drained before EndDocument is returned, so the checksum
            // check happens even when the root ends early.
            if (t == QXmlStreamReader::EndDocument)
                drain();
            if (t != QXmlStreamReader::Invalid)
                return t;
            if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || m_eof)
                fail();
            const QByteArray chunk = m_entry.read();
            // An empty chunk while the parser still wants data means the part was cut short. m_eof
            // is set first so drain() has nothing left to read.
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

    // Call right after a StartElement. depth counts nesting until that element's matching end tag,
    // and reaching the document's end first is a failure.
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
        // cutShort covers two cases: skipElement reached EndDocument with no parser error, or the
        // data ran out mid-document. Any other parser error reads as damaged.
        const bool cutShort =
            !m_xml.hasError() || m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError;
        throw XlsxError(damaged(m_entry.label(), cutShort));
    }

private:
    // The reader stops at the root's end tag; the entry is read to its end all the same, as the
    // zip library checks an entry's checksum only there.
    void drain()
    {
        // Each chunk read here still passes checkLimit, so draining cannot go past the entry's
        // size limit.
        while (!m_eof)
            m_eof = m_entry.read().isEmpty();
    }

    // QXmlStreamReader's check for repeated attributes takes time growing with the square of
    // their number, so elements with too many are refused before it sees them. Counted roughly:
    // the equals signs outside quotes in each start tag.
    void countAttributes(const QByteArray& chunk)
    {
        // m_tag, m_quote and m_attributes persist between calls, so a tag split across two chunks
        // is followed without losing its count. Example: <c r="A1" s="2"> counts 2. An '=' inside
        // quotes is not counted. Comments, processing instructions and end tags are not counted
        // either.
        for (const char c : chunk) {
            switch (m_tag) {
            case Tag::Outside: m_tag = c == '<' ? Tag::Opened : Tag::Outside; break;
            // The byte after '<' decides the kind of tag. The attribute count restarts for each
            // new start tag.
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
QStringView attr(const QXmlStreamAttributes& attrs, QLatin1String name)
{
    // The returned view points into `attrs`, so it stays valid only while that list lives. An
    // empty view means the attribute is absent.
    for (const auto& a : attrs) {
        const QStringView n = a.name();
        // Cells' attributes are one letter: compared here without a library call.
        if (n.size() == name.size() && (n.size() != 1 ? n == name : n[0] == QLatin1Char(name[0])))
            return a.value();
    }
    return {};
}

QString attr(const QXmlStreamReader& xml, QLatin1String name)
{
    // xml.attributes() gives a temporary here, so the value is copied out with toString before
    // that list goes away.
    return attr(xml.attributes(), name).toString();
}

// The relationship id of <sheet r:id="...">: an "id" attribute in a namespace.
QString relId(const QXmlStreamReader& xml)
{
    for (const auto& a : xml.attributes()) {
        // Takes the first attribute named "id" that carries any namespace, whatever its prefix.
        if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
            return a.value().toString();
    }
    return {};
}

// Resolves a relationship target against the folder of the part that names it.
QString resolvePart(const QString& fromPart, const QString& target)
{
    // An absolute target is taken from the package root. Example: "/xl/styles.xml" gives
    // "xl/styles.xml".
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    // Starts from the owner's folder. Example: owner "xl/workbook.xml" with target
    // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml". Target "../docProps/app.xml" pops
    // "xl" and gives "docProps/app.xml". An empty owner leaves no folder, and a ".." above the
    // root is ignored.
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

QString relsPartOf(const QString& part)
{
    // Example: "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". With no slash, lastIndexOf
    // gives -1, so the result is "_rels/" + part + ".rels".
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

struct Relationship {
    QString type;
    QString target;
};

// Maps each relationship Id to its type and resolved target. A missing rels part gives an empty
// map. External targets are skipped. QHash::insert replaces, so a repeated Id keeps its last
// entry.
QHash<QString, Relationship> readRels(const Archive& archive, const QString& relsPart, const QString& ownerPart)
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
    // The underlying XmlStream runs without namespace processing, so localName() strips any prefix
    // itself.
    QtStream(const Archive& archive, const QString& name)
        : m_s(archive, name, false)
    {
    }
    // Tokens of other kinds, such as comments, processing instructions, a DOCTYPE or the document
    // start, are skipped, leaving the four tokens the scanner also gives.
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
        // The value is converted into m_value so the returned byte view has storage of its own.
        // The next call overwrites it.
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
        // Every call into the scanner goes through guarded(), so the scanner's exceptions become
        // the reader's messages.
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
        // With no description given, the part is reported as cut short; with one, as damaged.
        throw XlsxError(damaged(m_entry.label(), why.isEmpty()));
    }
    qint64 consumed() const { return m_entry.consumed(); }

private:
    template <class F>
    auto guarded(F&& f) -> decltype(f())
    {
        // TooLarge becomes a refusal that names the part. EndsEarly becomes "cut short", and the
        // remaining scanner errors become "damaged". Exceptions of other types propagate
        // unchanged.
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

[[noreturn]] void refuseLongText(const QString& where)
{
    // The limit is written with English digit grouping, so a limit of 1000000 would read
    // "1,000,000".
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
    // Runs after a Start. depth counts any nested elements, so their text is included too. The
    // length is checked after each piece, so a long text is refused at most one piece past the
    // limit.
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
        // fail() throws: an element still open at the end of the part means it was cut short.
        case Token::EndDocument: s.fail();
        }
    }
}

// A rich or plain string item (<si> or <is>): the text of its <t> elements, phonetic runs left out.
template <class S> QString readStringItem(S& s, const QString& where, bool& replaced)
{
    // Collects the text of every <t> at any depth. Other elements, such as runs and their
    // properties, are walked into by depth. Example: <si><r><t>Ann</t></r><r><t>e</t></r></si>
    // gives "Anne".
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
    // The escapes are undone once, on the joined text of all runs.
    return unescapeOoxml(text);
}

enum class NumberKind { Plain, Date, DateTime, Time };

// Whether a number format shows a date, a time or both. Quoted text, escaped characters, fills,
// paddings and colour or locale brackets are left out; only the first section counts.
NumberKind classifyFormat(const QString& code)
{
    // Example: "yyyy-mm-dd" sets date and month, so it reads as Date. "h:mm" sets time and month,
    // so it reads as Time. "0.00;[Red]-0.00" stops at ';' and reads as Plain.
    bool date = false, time = false, month = false;
    bool inQuote = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i].toLower();
        if (inQuote) {
            // Everything up to the closing quote is literal text and cannot mark a date or time.
            inQuote = c != QLatin1Char('"');
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuote = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // A backslash escape and the _ and * codes each take the next character literally,
            // which is skipped. Example: "\d" is a literal d, not a day.
            ++i;
        } else if (c == QLatin1Char(';')) {
            break;
        } else if (c == QLatin1Char('[')) {
            // Bracketed codes such as colours or locales are skipped. Only a run of one repeated
            // letter among h, m and s, as in [hh] or [mm], counts as elapsed time. An unclosed
            // bracket ends the scan.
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
    // A bare 'm' means month. Next to a time code it is taken as minutes. Example: "mm:ss" reads
    // as Time, not DateTime.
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
    // Ids not listed here read as Plain. A custom numFmt id found in the styles part is never
    // looked up here, because readStyles checks `custom` first.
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
        // Checked at each letter, so a long run of letters returns -1 before `col` can overflow.
        if (col > kMaxColumns)
            return -1;
    }
    return i == 0 ? -1 : col - 1;
}

// A whole number written in an attribute, white space around it allowed.
std::optional<int> attributeInt(QByteArrayView v)
{
    // Examples: " 7 " gives 7, "+5" gives 5, and "-" or "" give nothing. Any other character,
    // inner spaces included, gives nothing.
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
        // Stopping once n passes 10^12 keeps n * 10 far inside qint64. Example: "99999999999999"
        // returns nothing rather than wrapping.
        if (v[i] < '0' || v[i] > '9' || n > 1'000'000'000'000)
            return std::nullopt;
        n = n * 10 + (v[i] - '0');
    }
    n = negative ? -n : n;
    // Values outside the int range are refused rather than truncated.
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(n);
}

enum class CellType { Number, Shared, Str, Bool, Error, Date, Inline };

// The t attribute of a cell; an unknown type reads as a number, as no type does.
CellType cellType(QByteArrayView t)
{
    // Comparison is exact and case-sensitive, so "S" falls through to Number as well.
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
    // The inverse of columnIndex. Example: position 27 gives n = 28, so (27 % 26) appends 'B'.
    // Then n = 27 / 26 = 1 gives 'A', and the result is "AB". A negative position gives an empty
    // string.
    for (int n = position + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QLatin1Char(char('A' + (n - 1) % 26)));
    return letters;
}

QString XlsxCell::realText(double v)
{
    // Non-finite values get fixed words rather than whatever QString::number prints.
    if (!std::isfinite(v))
        return std::isnan(v) ? QStringLiteral("NaN") : (v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
    // The shortest text that reads back as the same double. Exponent forms in the middle range are
    // rewritten in fixed notation.
    QString s = QString::number(v, 'g', QLocale::FloatingPointShortest);
    // Plain digits for ordinary magnitudes, as amounts are read by people.
    if (s.contains(QLatin1Char('e')) && std::fabs(v) >= 1e-6 && std::fabs(v) < 1e21)
        s = QString::number(v, 'f', QLocale::FloatingPointShortest);
    // Example: 3 becomes "3.0", so a real never reads like a Whole cell's text. 2.5 stays "2.5".
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')))
        s += QStringLiteral(".0");
    return s;
}

QString XlsxCell::textForm() const
{
    // Date and DateTime are written in UTC as ISO 8601 with milliseconds. Time and Error cells
    // keep the text makeCell stored.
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
    // keepColumns lowers this. readRows parses cells at or past it but neither converts nor keeps
    // them.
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
    // The integer part is days and the fraction is the time of day. Example: 45000.5 gives day
    // 45000 at 12:00:00. A fraction that rounds to a full 86,400,000 ms moves to midnight of the
    // next day.
    double days = std::floor(serial);
    qint64 ms = qint64(std::llround((serial - days) * 86400000.0));
    if (ms >= 86400000) {
        days += 1;
        ms = 0;
    }
    // In the 1900 system, serial 1 gives 1900-01-01 and 59 gives 1900-02-28. Serial 60 also gives
    // 1900-02-28, and 61 gives 1900-03-01.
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
    // A formula with no stored value is kept as an Error cell holding "=" and the formula. An
    // inline string ignores any formula.
    if (formula && !hasValue && type != CellType::Inline) {
        // Never calculated: no value to take, but not an empty cell either.
        c.kind = XlsxCell::Kind::Error;
        c.text = QLatin1Char('=') + *formula;
        return c;
    }
    if (type == CellType::Inline) {
        // An inline-string cell without an <is> element yields no cell. The text is moved out, so
        // the caller's inlineText is left empty.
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
        // Example: "3" takes sharedStrings[3]. A non-number, a negative index or one past the end
        // is refused as a damaged file.
        const qsizetype i = value.trimmed().toLongLong(&ok);
        if (!ok || i < 0 || i >= sharedStrings.size())
            throw CellRefusal{QStringLiteral(
                "refers to a text that is missing from the file, so the file is damaged.")};
        c.text = sharedStrings[i];
        // The isEmpty test skips the hash lookup in the usual case where no shared string needed
        // replacing.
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
        // Only "1" and "true" read as true; any other value, "TRUE" included, reads as false.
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
        // A full date-time is tried first, then a bare date, which is taken at midnight UTC.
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
        // A value written with a 'T' becomes DateTime; a bare date becomes Date.
        c.kind = v.contains(QLatin1Char('T')) ? XlsxCell::Kind::DateTime : XlsxCell::Kind::Date;
        c.dateTime = dt.toUTC();
        return c;
    }
    // A number ("n" or no type).
    const QString v = value.trimmed();
    if (v.isEmpty())
        return std::nullopt;
    // Text with no '.', 'e' or 'E' is first tried as a 64-bit integer, so "12" becomes Whole. An
    // integer too large for qint64 fails toLongLong and falls through to a Real.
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
    // A style index outside cellXfs, negative included, counts as Plain.
    const NumberKind nk = style >= 0 && size_t(style) < styleKinds.size() ? styleKinds[size_t(style)] : NumberKind::Plain;
    const double serial = c.kind == XlsxCell::Kind::Whole ? double(c.whole) : c.real;
    // dateStyled is set from the style alone. It holds even when the value is out of range and the
    // cell stays a number.
    c.dateStyled = nk == NumberKind::Date || nk == NumberKind::DateTime;
    // Only non-negative serials below the bound are turned into dates or times. Others keep their
    // numeric kind.
    if (nk != NumberKind::Plain && serial >= 0 && serial < 2958466) {
        const QDateTime dt = fromSerial(serial);
        if (nk == NumberKind::Time) {
            c.kind = XlsxCell::Kind::Time;
            // Only the time of day is kept as text. Example: 0.75 gives 64,800,000 ms, which is
            // "18:00:00".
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
    // Package relationships have no owner part, so their targets resolve from the package root.
    for (const auto& r : readRels(*archive, QStringLiteral("_rels/.rels"), QString())) {
        if (r.type.endsWith(QLatin1String("/officeDocument")))
            workbookPart = r.target;
    }
    if (!archive->has(workbookPart))
        throw XlsxError(notAWorkbook(QStringLiteral("it holds no workbook.")));

    // The workbook's own relationships name its sheet parts, the shared strings and the styles.
    const auto rels = readRels(*archive, relsPartOf(workbookPart), workbookPart);
    QString sharedPart, stylesPart;
    for (const auto& r : rels) {
        if (r.type.endsWith(QLatin1String("/sharedStrings")))
            sharedPart = r.target;
        else if (r.type.endsWith(QLatin1String("/styles")))
            stylesPart = r.target;
    }

    // Read with namespace processing, which relId needs to find the r:id attribute.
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
            // A sheet whose relationship is missing or is not a worksheet is skipped without a
            // message.
            if (rel == rels.end() || !rel->type.endsWith(QLatin1String("/worksheet")))
                continue; // chart sheets and the like hold no rows
            // The name test is exact and case-sensitive. A later sheet with the same name goes to
            // `repeated` and is never read; the first is kept.
            if (names.contains(sheetName)) {
                repeated << sheetName;
                continue;
            }
            names << sheetName;
            sheetParts.insert(sheetName, rel->target);
            // Registered before any sheet is read, so errors in that part name the sheet.
            archive->setLabel(rel->target, QStringLiteral("the %1 sheet").arg(sheetName));
        }
    }
    if (s.xml().hasError())
        s.fail();
    // Named by what they hold, whatever the producer called them.
    if (!sharedPart.isEmpty() && archive->has(sharedPart)) {
        // The label is set before reading, so a refusal during readSharedStrings names the part by
        // what it holds.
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
    // Generic over both stream types. It clears its outputs first, so the retry with QtStream
    // after Unsupported starts from nothing.
    auto read = [this, &where](auto& s) {
        sharedStrings.clear();
        replacedStrings.clear();
        qint64 chars = 0;
        for (auto t = s.next(); t != Token::EndDocument; t = s.next()) {
            if (t != Token::Start || !s.is(QLatin1StringView("si")))
                continue;
            // Checked before the next item is added, so at most kMaxSharedStrings items are ever
            // kept.
            if (sharedStrings.size() == XlsxReader::kMaxSharedStrings) {
                throw XlsxError(QStringLiteral("The file is refused: it holds more than %1 shared strings, which no "
                                               "real workbook needs.")
                                    .arg(QLocale(QLocale::English).toString(qlonglong(XlsxReader::kMaxSharedStrings))));
            }
            bool replaced = false;
            sharedStrings << readStringItem(s, where, replaced);
            // The index just assigned, which makeCell looks up by a shared-string cell's value.
            if (replaced)
                replacedStrings.insert(sharedStrings.size() - 1);
            // The running total over all items. The length of each single item is limited inside
            // appendElementText.
            chars += sharedStrings.back().size();
            if (chars > XlsxReader::kMaxSharedChars) {
                throw XlsxError(QStringLiteral("The file is refused: its shared strings hold more than %1 characters "
                                               "in all, which no real workbook needs.")
                                    .arg(QLocale(QLocale::English).toString(qlonglong(XlsxReader::kMaxSharedChars))));
            }
        }
    };
    // The scanner is tried first. If it reports Unsupported, the part is read again from its start
    // by QXmlStreamReader.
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
    // Custom formats are collected as numFmt elements appear, so an xf can use only the ones met
    // before it in the part.
    QHash<int, NumberKind> custom;
    bool inCellXfs = false;
    XmlStream s(*archive, part);
    for (auto t = s.next(); t != QXmlStreamReader::EndDocument; t = s.next()) {
        if (t == QXmlStreamReader::StartElement) {
            const auto name = s.localName();
            if (name == QLatin1String("numFmt")) {
                // A numFmtId that does not parse becomes 0 through toInt.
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
    // The parser is set before readWorkbook, because reading the shared strings already depends on
    // it.
    auto impl = std::make_unique<XlsxReader::Impl>();
    impl->parser = parser;
    impl->archive = std::move(archive);
    impl->readWorkbook();
    return impl;
}

std::unique_ptr<XlsxReader> XlsxReader::open(const QString& path, Parser parser)
{
    // If opening the archive or reading the workbook throws, no reader is made, and the archive is
    // released by its unique_ptr.
    return std::unique_ptr<XlsxReader>(new XlsxReader(readImpl(std::make_unique<Archive>(path), parser)));
}

std::unique_ptr<XlsxReader> XlsxReader::openData(const QByteArray& data, Parser parser)
{
    return std::unique_ptr<XlsxReader>(new XlsxReader(readImpl(std::make_unique<Archive>(data), parser)));
}

// Clamped to the range 0 to kMaxColumns. It takes effect on rows read after the call.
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
    // The unpacked size of the sheet's part, and 0 for an unknown sheet or an unknown size.
    return it == d->sheetParts.end() ? 0 : d->archive->size(*it);
}

void XlsxReader::forEachRow(const QString& sheet, const RowFn& fn) const
{
    // An unknown sheet name yields no rows and no error. A known sheet whose part has vanished
    // from the archive is refused.
    const auto part = d->sheetParts.find(sheet);
    if (part == d->sheetParts.end())
        return;
    if (!d->archive->has(*part))
        throw XlsxError(
            notAWorkbook(QStringLiteral("the %1 sheet is missing from the file.").arg(sheet)));
    if (d->parser == Parser::Scanner) {
        // Tracks whether the callback has run, since a fallback is possible only before the first
        // row is handed out.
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
    // The full XML reader starts again from the beginning of the sheet's part.
    QtStream s(*d->archive, *part);
    d->readRows(s, sheet, fn);
}

template <class S>
void XlsxReader::Impl::readRows(S& s, const QString& sheet, const RowFn& fn) const
{
    // Only row elements directly inside sheetData are read. Outside sheetData, start tags are
    // walked into, not skipped.
    bool inData = false;
    int rowIndex = -1;
    XlsxRow row;
    size_t width = 0;
    for (auto t = s.next(); t != Token::EndDocument; t = s.next()) {
        // Tested before the Start filter, since this token is an End.
        if (t == Token::End && s.is(QLatin1StringView("sheetData")))
            inData = false;
        if (t != Token::Start)
            continue;
        if (s.is(QLatin1StringView("sheetData"))) {
            inData = true;
            continue;
        }
        if (!inData || !s.is(QLatin1StringView("row"))) {
            // Elements inside sheetData other than rows are skipped whole.
            if (inData)
                s.skipElement();
            continue;
        }
        // Checked before any arithmetic: the number is the file's, and may be anything.
        const std::optional<int> r = attributeInt(s.attribute(QLatin1StringView("r")));
        // A row without r takes the number after the previous row, so the first such row is row 1.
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
        // Names the row in every refusal raised while its cells are read.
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
            // Counts every cell element, including those beyond the kept columns or with a bad
            // reference.
            if (++cells > XlsxReader::kMaxCellsPerRow) {
                throw XlsxError(QStringLiteral("The file is refused: %1 has more than %2 cells, which no real "
                                               "workbook needs.")
                                    .arg(where, QLocale(QLocale::English).toString(XlsxReader::kMaxCellsPerRow)));
            }
            const QByteArrayView ref = s.attribute(QLatin1StringView("r"));
            // A cell beyond the last column of a sheet reads as -1.
            const int c = !ref.isEmpty() ? columnIndex(ref) : col + 1 < kMaxColumns ? col + 1 : -1;
            const CellType type = cellType(s.attribute(QLatin1StringView("t")));
            // An absent or unreadable s counts as style 0.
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
                    // A second <v> replaces the first. `replaced` keeps any earlier replacement.
                    value.clear();
                    appendElementText(s, value, where, replaced);
                    hasValue = true;
                } else if (s.is(QLatin1StringView("is"))) {
                    inlineText = readStringItem(s, where, replaced);
                } else if (s.is(QLatin1StringView("f"))) {
                    QString text;
                    bool ignored = false;
                    // A formula's replaced bytes are not recorded on the cell.
                    appendElementText(s, text, where, ignored);
                    formula = std::move(text);
                } else {
                    s.skipElement(); // extensions
                }
            }
            // The cell's contents were already read and size-checked. It is dropped without moving
            // `col`.
            if (c < 0)
                continue;
            col = c;
            // Cells at or past the kept columns skip makeCell, so they are never refused for their
            // value.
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
                // The row grows to the cell's column, and gaps stay empty. A cell naming a column
                // already filled replaces it.
                if (row.size() <= size_t(c))
                    row.resize(size_t(c) + 1);
                row[size_t(c)] = std::move(cell);
            }
        }
        width = std::max(width, row.size());
        // The callee gets the row by reference and may move its cells out. `consumed` is the
        // number of unpacked bytes read from the part so far.
        fn(rowIndex, row, s.consumed());
    }
}

std::optional<std::pair<int, XlsxRow>> XlsxReader::firstRow(const QString& sheet) const
{
    // Found is thrown from the callback to stop streaming after the first row. forEachRow catches
    // only Unsupported, so Found reaches the catch below. The index is 0-based, so 0 means row 1.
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
    // Rows are stored at their 0-based index. Rows missing from the file stay as empty XlsxRows.
    // Each row is copied.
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
    // Example: one chunk ends "x<ro" and the next starts "w r=". The seam "x<row r=" holds a tag
    // at offset 1, before the kept length 4, so it counts once. A tag lying wholly in the new data
    // is found at offset 4 or later in the seam, so it is skipped there and counted by the second
    // call.
    void feed(const char* data, size_t size)
    {
        // Across the seam: the kept bytes with as many of the new ones as a tag needs.
        std::string seam = m_edge;
        // Four new bytes suffice: a tag starting at the kept bytes' last byte needs three more for
        // its name and one to follow.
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
            // The scan stops at the first tag past startsBefore, or at a tag whose next byte is
            // not yet in the data. Such a tag is counted from the seam later.
            if (size_t(tag - data) >= startsBefore || tag + kTag.size() >= end)
                break;
            const char next = tag[kTag.size()];
            // The byte after the name must end it, so a tag such as "<rowBreaks" is not counted.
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
    // Keys are lower-cased, since package part names are compared without regard to case.
    QHash<QString, QString> sheetOfPart; // part, lower-cased → sheet
    for (auto it = d->sheetParts.cbegin(); it != d->sheetParts.cend(); ++it)
        sheetOfPart.insert(it.value().toLower(), it.key());
    QHash<QString, qint64> rows;
    zip_t* zip = d->archive->handle();
    // One 256 KiB buffer is reused for every entry.
    std::vector<char> buffer(1 << 18);
    const zip_int64_t entries = zip_get_num_entries(zip, 0);
    // Every entry is read, including parts the reader never otherwise opens.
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
        // Every entry is read to its end. Only sheet parts are fed to the counter.
        while ((n = zip_fread(file, buffer.data(), buffer.size())) > 0) {
            if (sheet != sheetOfPart.cend())
                counter.feed(buffer.data(), size_t(n));
        }
        // The error text is taken before zip_fclose, which releases the file handle.
        const QString why = n < 0 ? QString::fromUtf8(zip_file_strerror(file)) : QString();
        zip_fclose(file);
        if (n < 0)
            throw XlsxError(notAWorkbook(QStringLiteral("%1 is damaged (%2).").arg(label, why)));
        // The result maps each sheet name to the number of row tags in its part.
        if (sheet != sheetOfPart.cend())
            rows.insert(*sheet, counter.rows());
    }
    return rows;
}
