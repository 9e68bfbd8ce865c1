// Reads report PDFs back with poppler.
#include "report_fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QtEndian>
#include <poppler-qt6.h>

namespace report_testing {

// Returns the text of each page in page order, one string per page; the empty QRectF makes poppler
// take the whole page. A file poppler cannot load gives an empty list, not an error.
QStringList pageTexts(const QString& path) {
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
    if (!doc)
        return {};
    QStringList pages;
    for (int i = 0; i < doc->numPages(); ++i)
        pages << doc->page(i)->text(QRectF());
    return pages;
}

QStringList pageTexts(const FinishedPdf& pdf) {
    return pageTexts(pdf.renderedPath());
}

QStringList fontNames(const FinishedPdf& pdf) {
    return fontNames(pdf.renderedPath());
}

// Lists the name of each font poppler reports for the document, or nothing when it cannot be
// loaded.
QStringList fontNames(const QString& path) {
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
    QStringList names;
    if (!doc)
        return names;
    for (const auto& f : doc->fonts())
        names << f.name();
    return names;
}

// Counts the .notdef glyphs drawn by the file's zlib-compressed streams, or returns -1 when the
// file cannot be read.
int missingGlyphsShown(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = file.readAll();
    // Glyph 0 of every embedded face is its .notdef.
    static const QRegularExpression notdef(QStringLiteral("<0+> Tj"));
    int shown = 0;
    // Each pass finds the next "stream\n" from at and moves past its 7 bytes; the scan ends when
    // none is left or no "endstream" follows.
    for (qsizetype at = pdf.indexOf("stream\n"); at >= 0; at = pdf.indexOf("stream\n", at)) {
        at += 7;
        const qsizetype end = pdf.indexOf("endstream", at);
        if (end < 0)
            break;
        // zlib data starts with the byte 'x'; any other stream is skipped, and 9 is the length of
        // "endstream".
        if (pdf.at(at) != 'x') { // not zlib data
            at = end + 9;
            continue;
        }
        // qUncompress wants the zlib data behind a big-endian size hint; it grows past the hint.
        QByteArray packed(4, '\0');
        qToBigEndian<quint32>(quint32(4 * (end - at)), packed.data());
        packed += pdf.mid(at, end - at);
        const QByteArray contents = qUncompress(packed);
        // Only streams that draw text with Tj are searched; each hex string made only of zeros,
        // such as <0000> Tj, counts once.
        if (contents.contains(" Tj"))
            shown += int(QString::fromLatin1(contents).count(notdef));
        at = end + 9;
    }
    return shown;
}

} // namespace report_testing
