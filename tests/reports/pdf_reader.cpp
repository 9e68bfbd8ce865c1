// Reads report PDFs back with poppler.
#include "report_fixture.h"

#include <poppler-qt6.h>

namespace report_testing {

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
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdf.renderedPath());
    QStringList names;
    if (!doc)
        return names;
    for (const auto& f : doc->fonts())
        names << f.name();
    return names;
}

} // namespace report_testing
