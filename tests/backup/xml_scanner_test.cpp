/*
 * Checks XmlScanner, a pull tokenizer that reads bytes from a callable returning successive
 * chunks, against QXmlStreamReader as the reference. scannerOver builds the chunk supplier, and
 * scanned and reference each flatten a document into the same TokenLog form: start tags with a
 * fixed set of attributes, end tags, and runs of text in brackets. The first test requires both
 * lists to match for several chunk sizes. The other tests require XmlScanner::Error, with a
 * message naming the fault, for documents the reference also rejects, and XmlScanner::Unsupported
 * for DTDs, other declared encodings and UTF-16 input.
 */
#include "services/xml_scanner.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

// The scanner is checked against QXmlStreamReader: for each document both must see the same
// elements, attributes and text, however the document is cut into chunks.

namespace {

// Attributes the documents below use; the scanner is asked for each by name.
const char* const kAttributes[] = {"r", "t", "s", "a", "x:b"};

// Elements as "<name a=v>" and "</name>", text runs joined and shown in brackets.
struct TokenLog {
    // Rendered entries in order of arrival; this list is what the two readers are compared on.
    QStringList out;
    // Text gathered since the last element, so a run that arrives in pieces (per chunk, around a
    // reference or a CDATA section) compares equal to one run.
    QString text;
    // Pending text is flushed before the tag, which keeps text and tags in document order; an
    // empty e only flushes. Example: text "ab" followed by "</t>" gives "[ab]" and then "</t>".
    void element(const QString& e)
    {
        // An empty run writes nothing, so adjacent tags never get a "[]" entry between them.
        if (!text.isEmpty())
            out << QLatin1Char('[') + text + QLatin1Char(']');
        text.clear();
        if (!e.isEmpty())
            out << e;
    }
    // Must be called once at the end, or text after the last tag would be lost; it flushes by
    // passing an empty element.
    QStringList done()
    {
        element({});
        return out;
    }
};

// The document fed in chunks of `step` bytes (0: at once).
XmlScanner scannerOver(const QByteArray& doc, qsizetype step)
{
    // A lambda's by-value captures are const unless it is mutable, so the read position sits
    // behind a shared pointer the lambda can advance between calls.
    auto at = std::make_shared<qsizetype>(0);
    return XmlScanner([doc, step, at]() {
        // Step 0 yields the whole document in one chunk. For a 20-byte document with step 7 the
        // calls return bytes 0–6, 7–13 and 14–19; after that mid gives an empty array on each
        // call.
        const qsizetype n = step == 0 ? doc.size() : step;
        const QByteArray chunk = doc.mid(*at, n);
        *at += chunk.size();
        return chunk;
    });
}

// Drives the scanner until EndDocument and renders each token as reference does, so the two lists
// can be compared directly; exceptions from next pass to the caller.
QStringList scanned(const QByteArray& doc, qsizetype step)
{
    XmlScanner x = scannerOver(doc, step);
    TokenLog log;
    for (auto t = x.next(); t != XmlScanner::Token::EndDocument; t = x.next()) {
        // Text tokens are only accumulated, so how the scanner splits a run into tokens does not
        // affect the result.
        if (t == XmlScanner::Token::Text) {
            log.text += x.text();
            continue;
        }
        QString e = (t == XmlScanner::Token::Start ? QStringLiteral("<") : QStringLiteral("</"))
                  + QString::fromUtf8(x.localName());
        if (t == XmlScanner::Token::Start) {
            // Only the names in kAttributes are asked for, in that fixed order, so the order in
            // the document does not matter and other attributes are ignored.
            for (const char* a : kAttributes) {
                if (x.hasAttribute(QLatin1StringView(a)))
                    e += QStringLiteral(" %1=%2").arg(QLatin1String(a), QString::fromUtf8(x.attribute(QLatin1StringView(a))));
            }
        }
        log.element(e + QLatin1Char('>'));
    }
    return log.done();
}

// The same rendering built with QXmlStreamReader over the whole document at once; a reader error
// is appended as a final "ERROR …" entry.
QStringList reference(const QByteArray& doc)
{
    QXmlStreamReader x(doc);
    // With namespace processing off, prefixed names arrive as written, so "x:b" is matched
    // literally as an attribute name, as the scanner is asked for it.
    x.setNamespaceProcessing(false);
    TokenLog log;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        // CDATA sections also arrive as Characters, so they join the surrounding text; comments,
        // processing instructions and the document start are dropped by the check below.
        if (t == QXmlStreamReader::Characters) {
            log.text += x.text();
            continue;
        }
        if (t != QXmlStreamReader::StartElement && t != QXmlStreamReader::EndElement)
            continue;
        QString name = x.name().toString();
        // Keeps only the part after the last colon. With no colon lastIndexOf gives -1 and mid(0)
        // keeps the whole name; "x:row" gives "row".
        name = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
        QString e = (t == QXmlStreamReader::StartElement ? QStringLiteral("<") : QStringLiteral("</")) + name;
        if (t == QXmlStreamReader::StartElement) {
            for (const char* a : kAttributes) {
                if (x.attributes().hasAttribute(QLatin1String(a)))
                    e += QStringLiteral(" %1=%2").arg(QLatin1String(a), x.attributes().value(QLatin1String(a)));
            }
        }
        log.element(e + QLatin1Char('>'));
    }
    QStringList out = log.done();
    // The error entry can never be produced by scanned, so a document the reference rejects fails
    // the comparison in the first test.
    if (x.hasError())
        out << QStringLiteral("ERROR ") + x.errorString();
    return out;
}

} // namespace

// The reference list is computed once per document. Chunk sizes 1 and 2 cut multi-byte UTF-8
// sequences, character references, CDATA ends and "\r\n" pairs across chunk boundaries.
TEST(XmlScanner, SeesWhatQXmlStreamReaderSeesInEveryChunking)
{
    const char* const docs[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></w>",
        "\xEF\xBB\xBF<w><c r='A1' t = \"inlineStr\" ><is><t>x</t></is></c></w>",               // BOM, quotes, spaces
        "<w>Fish &amp; chips &lt;3 &gt; &quot;q&quot; &apos;a&apos; &#233;&#x20B9;&#x1F600;</w>", // references
        "<w><t><![CDATA[<kept> & as ]] written]]></t><t>a<![CDATA[b]]>c</t></w>",             // CDATA
        "<!-- before --><?pi data?><w><!-- inside - and -> --><a/><?x y?></w><!-- after -->\n",
        "<w>line one\r\nline two\rthree\n</w>",                                                  // line ends
        "<w><c a=\"tab\there\r\nand&#10;ref&#9;kept\"/></w>",                                  // attribute white space
        "<x:w xmlns:x=\"urn:x\"><x:row x:b=\"1\" r=\"7\"><x:c/></x:row ></x:w>",                // prefixes
        "<w><a><b><c/></b></a><a></a>text<e s=\"&amp;&lt;\"/></w>",
        "<w>\xC3\xA9\xE2\x82\xB9 multi-byte \xF0\x9F\x98\x80</w>",
        "<w></w>",
        "<w/>",
    };
    for (const char* d : docs) {
        const QByteArray doc(d);
        const QStringList expected = reference(doc);
        for (qsizetype step : {qsizetype(0), qsizetype(1), qsizetype(2), qsizetype(7)}) {
            SCOPED_TRACE(std::string(d) + " in chunks of " + std::to_string(step));
            // A throw fails only this chunking; the loop goes on with the next size and document.
            try {
                EXPECT_EQ(scanned(doc, step), expected);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "threw: " << e.what();
            }
        }
    }
}

// Each case must first be an error for QXmlStreamReader; then the scanner must throw Error with
// the expected words, whether it gets the whole document or one byte at a time.
TEST(XmlScanner, RefusesDamagedDocumentsAsQXmlStreamReaderDoes)
{
    struct Case {
        const char* doc;
        const char* why;
    } const cases[] = {
        {"", "ends too early"},
        {"<w><row>", "ends too early"},
        {"<w><row r=\"1", "ends too early"},
        {"<w><!-- open", "ends too early"},
        {"<w><a></b></w>", "closed by </b>"},
        {"<w></w></w>", "closes nothing"},
        {"<w/><w/>", "after the end of the document"},
        {"text<w/>", "text outside the root element"},
        {"<w/>tail", "text outside the root element"},
        {"<w>&nbsp;</w>", "&nbsp; is not declared"},
        {"<w>&amp</w>", "unfinished reference"},
        {"<w>&#0;</w>", "not a valid character"},
        {"<w>&#xZZ;</w>", "not a valid character"},
        {"<w a=1/>", "not quoted"},
        {"<w a=\"<\"/>", "holds \"<\""},
        {"<w a=\"1\"b=\"2\"/>", "not separated by spaces"},
        {"<w a=\"1\" a=\"2\"/>", "appears twice"},
        {"<w a/>", "has no value"},
        {"<w/ >", "stray \"/\""},
        {"<>", "without a name"},
        {"<w><!x></w>", "unexpected markup"},
        {"<w><!-- a -- b --></w>", "holds \"--\""},
        {"<![CDATA[x]]><w/>", "CDATA section outside"},
        {"<w><r/><?xml version=\"1.0\" encoding=\"latin1\"?></w>", "XML declaration after the start"},
        {" <?xml version=\"1.0\" encoding=\"latin1\"?><w/>", "XML declaration after the start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        // Confirms the reference rejects the case too, so the expected refusal is backed by the
        // reference.
        EXPECT_TRUE(reference(c.doc).join(QLatin1Char(' ')).contains(QLatin1String("ERROR")))
            << "QXmlStreamReader takes it, so the scanner should too";
        for (qsizetype step : {qsizetype(0), qsizetype(1)}) {
            XmlScanner x = scannerOver(c.doc, step);
            try {
                // The attribute "a" and the text of each token are read as well, so a refusal
                // raised while a value is read counts just as one raised by next does.
                while (x.next() != XmlScanner::Token::EndDocument) {
                    x.attribute(QLatin1StringView("a"));
                    x.text();
                }
                // Reached only when EndDocument arrived without any throw.
                ADD_FAILURE() << "read without complaint";
            } catch (const XmlScanner::Error& e) {
                // Only XmlScanner::Error is caught; any other exception escapes the loop and fails
                // the test.
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(c.why))) << e.what();
            }
        }
    }
}

// Each document needs something the scanner does not handle (an internal DTD subset and entity, an
// encoding other than UTF-8, UTF-16), and it must say so with Unsupported; 3-byte chunks split the
// byte-order mark and the UTF-16 code units.
TEST(XmlScanner, HandsDocumentsItCannotTakeBackBeforeTheRootElement)
{
    const QByteArray cases[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY e \"x\">]><w>&e;</w>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><w>caf\xE9</w>",
        "<?xml version='1.0' encoding='windows-1252'?><w/>",
        QByteArray("\xFF\xFE<\0w\0/\0>\0", 10), // UTF-16 with a byte-order mark
        QByteArray("<\0w\0/\0>\0", 8),          // UTF-16 without one
    };
    for (const QByteArray& doc : cases) {
        SCOPED_TRACE(doc.toStdString());
        XmlScanner x = scannerOver(doc, 3);
        // Throwing any other exception type, or reaching the end without a throw, fails the
        // expectation.
        EXPECT_THROW(
            {
                while (x.next() != XmlScanner::Token::EndDocument) {
                }
            },
            XmlScanner::Unsupported);
    }
}
