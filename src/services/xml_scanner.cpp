/*
 * A streaming XML tokenizer over byte chunks pulled from a refill callback. next() turns the
 * buffered bytes into Start, End, Text and EndDocument tokens, and keeps a stack of open tag names
 * to match end tags and to tell when the root has closed. Tag names, attribute values and text are
 * held as views into the buffer, which next() may compact or refill, so they last only until the
 * following call; attribute() and text() resolve references and line ends only for values that
 * need it. Markup split across chunks reports NeedMore, and next() refills and scans it again from
 * its start. Damage throws Error, a cut-off document EndsEarly, a passed limit TooLarge, and a
 * DOCTYPE or another encoding Unsupported.
 */
#include "services/xml_scanner.h"

#include <QLocale>

#include <algorithm>
#include <cstring>

namespace {

// XML whitespace is exactly these four bytes; other control or Unicode spaces count as name or
// text bytes.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where a name ends inside a tag.
bool endsName(char c) { return isSpace(c) || c == '>' || c == '/' || c == '='; }

// Drops everything up to the last colon, so "x:row" and "row" both give "row"; a name without a
// colon comes back whole.
QByteArrayView localOf(QByteArrayView qname)
{
    for (qsizetype i = qname.size() - 1; i >= 0; --i) {
        if (qname[i] == ':')
            return qname.sliced(i + 1);
    }
    return qname;
}

// A memchr search that returns an index into buf, or -1 when `from` is past the end or the byte is
// absent.
qsizetype find(const QByteArray& buf, qsizetype from, char c)
{
    if (from >= buf.size())
        return -1;
    const void* p = std::memchr(buf.constData() + from, c, size_t(buf.size() - from));
    return p ? static_cast<const char*>(p) - buf.constData() : -1;
}

// Error messages quote at most this many bytes of the offending input.
constexpr qsizetype kShownBytes = 40;
QString shown(QByteArrayView bytes) { return QString::fromUtf8(bytes.first(std::min(bytes.size(), kShownBytes))); }

// Encodes one code point as UTF-8; callers pass only values isXmlChar accepted, so at most four
// bytes. Example: U+00E9 gives 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The XML 1.0 Char range: other control characters, surrogates and U+FFFE/U+FFFF are refused.
bool isXmlChar(char32_t cp)
{
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD)
        || (cp >= 0x10000 && cp <= 0x10FFFF);
}

} // namespace

XmlScanner::XmlScanner(std::function<QByteArray()> refill)
    : m_refill(std::move(refill))
{
}

// Returns whether any bytes were added. Example: with 100 unfinished bytes after m_pos, chunks are
// pulled until at least 100 more arrived or the source ends. A negative m_maxToken means no limit,
// and at the end of input the limit is no longer checked.
bool XmlScanner::fill()
{
    // At least as much again as the unfinished token holds: a token is searched from its start
    // after every fill, so a huge one (a long comment or text) still costs linear time.
    const qsizetype want = std::max<qsizetype>(1, m_buf.size() - m_pos);
    if (m_maxToken >= 0 && m_buf.size() - m_pos > m_maxToken && !m_eof)
        throw TooLarge(QStringLiteral("a single text or tag longer than %1 bytes")
                           .arg(QLocale(QLocale::English).toString(qlonglong(m_maxToken)))
                           .toStdString());
    qsizetype added = 0;
    while (!m_eof && added < want) {
        const QByteArray chunk = m_refill();
        if (chunk.isEmpty()) {
            m_eof = true;
            break;
        }
        if (m_buf.isEmpty())
            m_buf = chunk;
        else
            m_buf.append(chunk);
        added += chunk.size();
    }
    return added > 0;
}

// Removal happens only once everything is spent or more than 256 KiB lies behind m_pos, so the
// copying cost is spread over many tokens.
void XmlScanner::compact()
{
    // Bytes before the current position are spent; keep the buffer from growing without end.
    if (m_pos > 0 && (m_pos >= m_buf.size() || m_pos > 256 * 1024)) {
        m_buf.remove(0, m_pos);
        m_pos = 0;
    }
}

void XmlScanner::fail(const QString& why) const { throw Error(why.toStdString()); }

void XmlScanner::endsEarly() const
{
    throw EndsEarly("it ends too early");
}

// Each call first clears the previous tag's attributes and the resolved-value slots, so views
// handed out earlier become invalid here.
XmlScanner::Token XmlScanner::next()
{
    // A self-closing tag gave its Start on the previous call; its End comes now, without reading,
    // from the name on the stack.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_local = localOf(QByteArrayView(m_open[m_depth - 1]));
        if (--m_depth == 0)
            m_rootClosed = true;
        return m_token = Token::End;
    }
    compact();
    m_attrs.clear();
    m_resolvedUsed = 0;
    for (;;) {
        // Up to four bytes are gathered to look for a byte order mark. A zero byte in the first
        // two, or a UTF-16 mark, is refused as not UTF-8; a UTF-8 mark is skipped.
        if (!m_started) {
            if (m_buf.size() - m_pos < 4 && fill())
                continue;
            m_started = true;
            const QByteArrayView head = QByteArrayView(m_buf).sliced(m_pos);
            if (head.startsWith("\xEF\xBB\xBF"))
                m_pos += 3;
            else if (head.size() >= 2 && (head[0] == '\0' || head[1] == '\0' || head.startsWith("\xFE\xFF") || head.startsWith("\xFF\xFE")))
                throw Unsupported("the document is not in UTF-8");
        }
        // With no more input, the document is complete only if some root was seen and every
        // element is closed.
        if (m_pos >= m_buf.size()) {
            if (fill())
                continue;
            if (m_depth > 0 || !m_rootSeen)
                endsEarly();
            return m_token = Token::EndDocument;
        }
        if (m_buf[m_pos] != '<') {
            // A run of text with no '<' yet may continue in the next chunk, so it is scanned again
            // after a fill; at the end of input it runs to the buffer's end.
            qsizetype lt = find(m_buf, m_pos, '<');
            if (lt < 0) {
                if (fill())
                    continue; // the run of text may go on in the next chunk
                lt = m_buf.size();
            }
            const QByteArrayView run = QByteArrayView(m_buf).sliced(m_pos, lt - m_pos);
            m_pos = lt;
            m_atStart = false;
            // Outside the root only whitespace may appear, and it is dropped without a token.
            if (m_depth == 0) {
                for (char c : run) {
                    if (!isSpace(c))
                        fail(QStringLiteral("text outside the root element: \"%1\"").arg(shown(run)));
                }
                continue;
            }
            m_text = run;
            m_cdata = false;
            // Text without '&' or '\r' can be converted directly by text(), with no resolving
            // pass.
            m_textPlain = !run.contains('&') && !run.contains('\r');
            return m_token = Token::Text;
        }
        // Once fill() finds no more input, m_eof is set, and scanMarkup is asked again: some
        // branches wait for more bytes only while input may still come.
        Markup m = scanMarkup();
        if (m == Markup::NeedMore && !fill()) {
            // At the end some markup can be told from a cut-off one only now.
            m = scanMarkup();
            if (m == Markup::NeedMore)
                endsEarly();
        }
        if (m == Markup::NeedMore)
            continue;
        // Any markup, even a skipped comment, ends the place where a declaration is allowed.
        m_atStart = false;
        if (m == Markup::Emitted)
            return m_token;
    }
}

// On NeedMore m_pos is left unchanged, so the same markup is scanned again after a fill.
XmlScanner::Markup XmlScanner::scanMarkup()
{
    const QByteArrayView rest = QByteArrayView(m_buf).sliced(m_pos);
    if (rest.size() < 2)
        return Markup::NeedMore;
    const char kind = rest[1];
    if (kind == '/') {
        const qsizetype gt = find(m_buf, m_pos + 2, '>');
        if (gt < 0)
            return Markup::NeedMore;
        // Trailing whitespace is allowed in an end tag. The name must equal the open tag's full
        // name, prefix included: "<x:row>" needs "</x:row>".
        QByteArrayView name = QByteArrayView(m_buf).sliced(m_pos + 2, gt - m_pos - 2);
        while (!name.isEmpty() && isSpace(name.back()))
            name.chop(1);
        if (m_depth == 0)
            fail(QStringLiteral("an end tag </%1> that closes nothing").arg(shown(name)));
        if (name != QByteArrayView(m_open[m_depth - 1]))
            fail(QStringLiteral("the tag <%1> is closed by </%2>").arg(QString::fromUtf8(m_open[m_depth - 1]), shown(name)));
        m_pos = gt + 1;
        m_local = localOf(name);
        if (--m_depth == 0)
            m_rootClosed = true;
        m_token = Token::End;
        return Markup::Emitted;
    }
    // A processing instruction ends at the first "?>". Only "xml" followed by a space is a
    // declaration, so "xml-stylesheet" is skipped like any other.
    if (kind == '?') {
        qsizetype end = m_pos + 2;
        for (;;) {
            end = find(m_buf, end, '?');
            if (end < 0 || end + 1 >= m_buf.size())
                return Markup::NeedMore;
            if (m_buf[end + 1] == '>')
                break;
            ++end;
        }
        const QByteArrayView pi = QByteArrayView(m_buf).sliced(m_pos + 2, end - m_pos - 2);
        if (pi.startsWith("xml") && pi.size() > 3 && isSpace(pi[3])) {
            // Only the very first thing in a document may declare it; a later one is damage, not
            // a reason to read the document again with another parser.
            if (!m_atStart)
                fail(QStringLiteral("an XML declaration after the start of the document"));
            declaration(pi);
        }
        m_pos = end + 2;
        return Markup::Skipped;
    }
    if (kind == '!') {
        if (rest.size() < 4)
            return Markup::NeedMore;
        // The first "--" after the opening must end the comment: "<!-- a -- b -->" is refused.
        if (rest.startsWith("<!--")) {
            const qsizetype end = QByteArrayView(m_buf).indexOf("--", m_pos + 4);
            if (end < 0 || end + 2 >= m_buf.size())
                return Markup::NeedMore;
            if (m_buf[end + 2] != '>')
                fail(QStringLiteral("a comment holds \"--\""));
            m_pos = end + 3;
            return Markup::Skipped;
        }
        // "<![CDATA[" is nine bytes; shorter input can be judged only at the end.
        if (rest.size() < 9 && !m_eof)
            return Markup::NeedMore;
        if (rest.startsWith("<![CDATA[")) {
            const qsizetype end = QByteArrayView(m_buf).indexOf("]]>", m_pos + 9);
            if (end < 0)
                return Markup::NeedMore;
            if (m_depth == 0)
                fail(QStringLiteral("a CDATA section outside the root element"));
            m_text = QByteArrayView(m_buf).sliced(m_pos + 9, end - m_pos - 9);
            m_cdata = true;
            m_textPlain = !m_text.contains('\r');
            m_pos = end + 3;
            m_token = Token::Text;
            return Markup::Emitted;
        }
        // A DOCTYPE before the root throws Unsupported rather than Error, so it is not reported as
        // damage.
        if (rest.startsWith("<!DOCTYPE") && !m_rootSeen)
            throw Unsupported("the document has a DOCTYPE");
        // The message quotes what follows: the same bytes however the document was cut into chunks.
        if (rest.size() < kShownBytes && !m_eof)
            return Markup::NeedMore;
        fail(QStringLiteral("unexpected markup \"%1\"").arg(shown(rest)));
    }
    return startTag();
}

// Nothing is committed until the closing '>' is seen: every NeedMore leaves m_pos in place, and
// the attribute list is rebuilt on the rescan.
XmlScanner::Markup XmlScanner::startTag()
{
    const char* d = m_buf.constData();
    const qsizetype size = m_buf.size();
    qsizetype i = m_pos + 1;
    while (i < size && !endsName(d[i]))
        ++i;
    if (i >= size)
        return Markup::NeedMore;
    const QByteArrayView name(d + m_pos + 1, i - m_pos - 1);
    if (name.isEmpty())
        fail(QStringLiteral("a tag without a name"));
    m_attrs.clear();
    bool selfClosing = false;
    for (;;) {
        const qsizetype before = i;
        while (i < size && isSpace(d[i]))
            ++i;
        if (i >= size)
            return Markup::NeedMore;
        if (d[i] == '>') {
            ++i;
            break;
        }
        if (d[i] == '/') {
            if (i + 1 >= size)
                return Markup::NeedMore;
            if (d[i + 1] != '>')
                fail(QStringLiteral("a stray \"/\" in the tag <%1>").arg(shown(name)));
            i += 2;
            selfClosing = true;
            break;
        }
        // `before` is where the previous attribute ended; no whitespace since then means two
        // attributes touch.
        if (i == before)
            fail(QStringLiteral("attributes of <%1> are not separated by spaces").arg(shown(name)));
        const qsizetype nameStart = i;
        while (i < size && !endsName(d[i]))
            ++i;
        if (i >= size)
            return Markup::NeedMore;
        if (i == nameStart)
            fail(QStringLiteral("an attribute without a name in <%1>").arg(shown(name)));
        const QByteArrayView attrName(d + nameStart, i - nameStart);
        while (i < size && isSpace(d[i]))
            ++i;
        if (i >= size)
            return Markup::NeedMore;
        if (d[i] != '=')
            fail(QStringLiteral("the attribute %1 of <%2> has no value").arg(shown(attrName), shown(name)));
        ++i;
        while (i < size && isSpace(d[i]))
            ++i;
        if (i >= size)
            return Markup::NeedMore;
        const char quote = d[i];
        if (quote != '"' && quote != '\'')
            fail(QStringLiteral("the value of the attribute %1 is not quoted").arg(shown(attrName)));
        const qsizetype close = find(m_buf, i + 1, quote);
        if (close < 0)
            return Markup::NeedMore;
        const QByteArrayView raw(d + i + 1, close - i - 1);
        if (raw.contains('<'))
            fail(QStringLiteral("the value of the attribute %1 holds \"<\"").arg(shown(attrName)));
        // A value holding '&', tab, newline or CR needs resolve() (references, and whitespace
        // turned into spaces); any other value is returned as raw bytes.
        bool plain = true;
        for (char c : raw) {
            if (c == '&' || c == '\t' || c == '\n' || c == '\r') {
                plain = false;
                break;
            }
        }
        // Tags have a handful of attributes, compared in a loop; a set keeps a tag with
        // thousands linear.
        constexpr size_t kLoopedNames = 16;
        bool twice = false;
        // The first 16 names are compared pairwise. When the 17th arrives, the set is filled with
        // those 16, and each later name is checked by inserting it.
        if (m_attrs.size() < kLoopedNames) {
            for (const Attr& a : m_attrs)
                twice = twice || a.name == attrName;
        } else {
            if (m_attrs.size() == kLoopedNames) {
                m_attrNames.clear();
                for (const Attr& a : m_attrs)
                    m_attrNames.emplace(a.name.data(), size_t(a.name.size()));
            }
            twice = !m_attrNames.emplace(attrName.data(), size_t(attrName.size())).second;
        }
        if (twice)
            fail(QStringLiteral("the attribute %1 appears twice in <%2>").arg(shown(attrName), shown(name)));
        // The duplicate check comes first; an element may hold exactly m_maxAttributes attributes,
        // and one more throws TooLarge.
        if (m_maxAttributes >= 0 && m_attrs.size() >= size_t(m_maxAttributes))
            throw TooLarge(QStringLiteral("an element with more than %1 attributes").arg(m_maxAttributes).toStdString());
        m_attrs.push_back({attrName, raw, plain});
        i = close + 1;
    }
    if (m_rootClosed)
        fail(QStringLiteral("an element <%1> after the end of the document").arg(shown(name)));
    m_rootSeen = true;
    // The stack's strings are reused, and a new one is added only when a new depth is reached for
    // the first time.
    if (m_open.size() <= m_depth)
        m_open.emplace_back();
    m_open[m_depth].assign(name.data(), size_t(name.size()));
    ++m_depth;
    m_pos = i;
    m_local = localOf(name);
    // A self-closing tag yields Start now; the next call yields its End.
    m_pendingEnd = selfClosing;
    m_token = Token::Start;
    return Markup::Emitted;
}

// Only the encoding pseudo-attribute is checked, case-insensitively, so "UTF-8" and "utf8" pass. A
// declaration without an encoding, or with badly quoted text, is let through.
void XmlScanner::declaration(QByteArrayView decl)
{
    const qsizetype at = decl.indexOf("encoding");
    if (at < 0)
        return;
    qsizetype i = at + 8;
    while (i < decl.size() && (isSpace(decl[i]) || decl[i] == '='))
        ++i;
    if (i >= decl.size())
        return;
    const char quote = decl[i];
    const qsizetype end = decl.indexOf(quote, i + 1);
    if ((quote != '"' && quote != '\'') || end < 0)
        return;
    const QByteArray encoding = decl.sliced(i + 1, end - i - 1).toByteArray().toLower();
    if (encoding != "utf-8" && encoding != "utf8")
        throw Unsupported("the document is not in UTF-8");
}

// Line ends are normalised: "\r\n" or a lone '\r' gives '\n' in text and a space in attribute
// values, where tab and newline also become spaces. Only the five predefined entities and numeric
// references are known.
void XmlScanner::resolve(QByteArrayView raw, bool attribute, std::string& out) const
{
    out.clear();
    out.reserve(size_t(raw.size()));
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r') {
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
            out += attribute ? ' ' : '\n';
        } else if (attribute && (c == '\t' || c == '\n')) {
            out += ' ';
        } else if (c != '&') {
            out += c;
        } else {
            const qsizetype semi = raw.indexOf(';', i + 1);
            if (semi < 0)
                fail(QStringLiteral("an unfinished reference \"%1\"").arg(shown(raw.sliced(i))));
            const QByteArrayView ref = raw.sliced(i + 1, semi - i - 1);
            if (ref == "lt")
                out += '<';
            else if (ref == "gt")
                out += '>';
            else if (ref == "amp")
                out += '&';
            else if (ref == "quot")
                out += '"';
            else if (ref == "apos")
                out += '\'';
            else if (ref.size() > 1 && ref[0] == '#') {
                const bool hex = ref[1] == 'x';
                const QByteArrayView digits = ref.sliced(hex ? 2 : 1);
                // At most eight digits, so the value cannot overflow char32_t before the range
                // check. Example: "&#233;" gives U+00E9, written as 0xC3 0xA9.
                bool ok = !digits.isEmpty() && digits.size() <= 8;
                char32_t cp = 0;
                for (char ch : digits) {
                    int v;
                    if (ch >= '0' && ch <= '9')
                        v = ch - '0';
                    else if (hex && ch >= 'a' && ch <= 'f')
                        v = ch - 'a' + 10;
                    else if (hex && ch >= 'A' && ch <= 'F')
                        v = ch - 'A' + 10;
                    else {
                        ok = false;
                        break;
                    }
                    cp = cp * (hex ? 16 : 10) + char32_t(v);
                }
                if (!ok || !isXmlChar(cp))
                    fail(QStringLiteral("the character reference &%1; is not a valid character").arg(shown(ref)));
                appendUtf8(out, cp);
            } else {
                fail(QStringLiteral("the entity &%1; is not declared").arg(shown(ref)));
            }
            // The loop's increment then steps past the ';'.
            i = semi;
        }
    }
}

// A plain value is a view into the buffer. Otherwise each call resolves into the next slot of
// m_resolved, and next() resets the slot count. A missing attribute gives an empty view.
QByteArrayView XmlScanner::attribute(QLatin1StringView name)
{
    const QByteArrayView wanted(name.data(), name.size());
    for (const Attr& a : m_attrs) {
        if (a.name != wanted)
            continue;
        if (a.plain)
            return a.raw;
        if (m_resolved.size() <= m_resolvedUsed)
            m_resolved.emplace_back();
        std::string& out = m_resolved[m_resolvedUsed++];
        resolve(a.raw, true, out);
        return QByteArrayView(out);
    }
    return {};
}

// Tells presence only; the value is neither resolved nor checked.
bool XmlScanner::hasAttribute(QLatin1StringView name) const
{
    const QByteArrayView wanted(name.data(), name.size());
    for (const Attr& a : m_attrs) {
        if (a.name == wanted)
            return true;
    }
    return false;
}

// Also records in m_replaced whether the bytes were not valid UTF-8; QString::fromUtf8 then puts
// U+FFFD in place of the bad bytes.
QString XmlScanner::text() const
{
    if (m_textPlain) {
        m_replaced = !m_text.isValidUtf8();
        return QString::fromUtf8(m_text);
    }
    std::string out;
    // In CDATA only line ends change; an '&' there stays as it is.
    if (m_cdata) {
        // Line ends are normalised everywhere, CDATA included; references are not resolved there.
        out.reserve(size_t(m_text.size()));
        for (qsizetype i = 0; i < m_text.size(); ++i) {
            if (m_text[i] == '\r') {
                if (i + 1 < m_text.size() && m_text[i + 1] == '\n')
                    ++i;
                out += '\n';
            } else {
                out += m_text[i];
            }
        }
    } else {
        resolve(m_text, false, out);
    }
    m_replaced = !QByteArrayView(out).isValidUtf8();
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

// Called after a Start: joins the text of the element and of all elements nested in it, up to its
// matching End. The length is not limited here.
QString XmlScanner::elementText()
{
    QString text;
    int depth = 1;
    while (depth > 0) {
        switch (next()) {
        case Token::Start: ++depth; break;
        case Token::End: --depth; break;
        case Token::Text:
            if (text.isEmpty())
                text = this->text();
            else
                text += this->text();
            break;
        case Token::EndDocument:
            endsEarly();
        }
    }
    return text;
}

// Called after a Start: counts depth until the matching End and drops any text on the way.
void XmlScanner::skipElement()
{
    int depth = 1;
    while (depth > 0) {
        switch (next()) {
        case Token::Start: ++depth; break;
        case Token::End: --depth; break;
        case Token::Text: break;
        case Token::EndDocument:
            endsEarly();
        }
    }
}
