#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// A streaming tokenizer for the UTF-8 XML of the large workbook parts (sheets, shared strings).
//
// It reads a part in chunks and hands out elements and text without building strings for names
// or attribute values, which makes it several times faster than a general XML reader on sheets of
// tens of megabytes. It checks what a reader of such parts must check — tags nest and match, one
// root element, attribute syntax, character and predefined entity references, comments, CDATA
// sections and processing instructions — but it has no DTD support. A document it cannot take as
// it stands (a DOCTYPE, or an encoding other than UTF-8) makes it throw `Unsupported` before the
// root element starts, so the caller can read that part with QXmlStreamReader instead.
class XmlScanner {
public:
    // The document is damaged; what() says how, in words for the user.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    // The document stops before its root element is closed: cut short rather than garbled.
    class EndsEarly : public Error {
    public:
        using Error::Error;
    };
    // The document needs a full XML reader. Only thrown before the root element starts.
    class Unsupported : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    // A single text, tag or comment is longer than the limit set by setMaxToken(), or an element
    // has more attributes than setMaxAttributes() allows. what() names the limit.
    class TooLarge : public Error {
    public:
        using Error::Error;
    };

    enum class Token { Start, End, Text, EndDocument };

    // `refill` returns the next chunk of the document, or an empty array at its end.
    explicit XmlScanner(std::function<QByteArray()> refill);

    Token next();

    // Refuses a single token (a run of text, a tag, a comment) longer than `bytes`, before it is
    // buffered whole: the caller's limits on values then hold for memory too.
    void setMaxToken(qsizetype bytes) { m_maxToken = bytes; }
    void setMaxAttributes(int count) { m_maxAttributes = count; }

    // Start and End: the element's name without its prefix ("x:row" → "row").
    QByteArrayView localName() const { return m_local; }
    bool is(QLatin1StringView name) const { return m_local == QByteArrayView(name.data(), name.size()); }

    // Start: the value of an attribute, named exactly as written, with its references resolved.
    // Empty when the element has no such attribute. Valid until the next call to next().
    QByteArrayView attribute(QLatin1StringView name);
    bool hasAttribute(QLatin1StringView name) const;

    // Text: the characters, references resolved and line ends normalised (CDATA as written).
    // Bytes that are not UTF-8 become U+FFFD, and textReplaced() then says so.
    QString text() const;
    bool textReplaced() const { return m_replaced; }

    // After a Start: the text inside the element up to its end, child elements' text included.
    QString elementText();
    // After a Start: skips to the element's end.
    void skipElement();

private:
    struct Attr {
        QByteArrayView name;
        QByteArrayView raw;
        bool plain; // no reference or white-space character to resolve
    };

    bool fill();
    void compact();
    [[noreturn]] void fail(const QString& why) const;
    [[noreturn]] void endsEarly() const;
    enum class Markup { NeedMore, Skipped, Emitted };
    Markup scanMarkup();
    Markup startTag();
    void declaration(QByteArrayView decl);
    void resolve(QByteArrayView raw, bool attribute, std::string& out) const;

    std::function<QByteArray()> m_refill;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    bool m_eof = false;
    bool m_started = false; // the first bytes have been looked at
    bool m_rootSeen = false;
    bool m_rootClosed = false;
    bool m_atStart = true; // nothing but a byte-order mark has been read
    qsizetype m_maxToken = -1;
    int m_maxAttributes = -1;

    std::vector<std::string> m_open; // qualified names of the open elements
    size_t m_depth = 0;
    bool m_pendingEnd = false; // a self-closing element's end is owed

    Token m_token = Token::EndDocument;
    QByteArrayView m_local;
    std::vector<Attr> m_attrs;
    std::unordered_set<std::string_view> m_attrNames; // for the duplicate check of long tags
    std::deque<std::string> m_resolved; // attribute values that needed resolving (stable addresses)
    size_t m_resolvedUsed = 0;
    QByteArrayView m_text;
    bool m_textPlain = true;
    bool m_cdata = false;
    mutable bool m_replaced = false; // by the last text()
};
