/*
 * Supplies the font bytes and fallback families the reports use, from whichever ReportFaces source
 * was last set. The current source is a process-wide pointer that, while null, falls back to a
 * static SystemReportFaces. That source reads regular and bold Noto Sans from fixed paths on disk
 * each time it is asked.
 */
#include "platform/report_faces.h"

#include <QFile>

namespace {
const SystemReportFaces systemFaces;
// The pointer is not owned, so an object passed to setCurrent must outlive its time as the current
// source.
const ReportFaces* g_current = nullptr;

QByteArray readFace(const char* path) {
    QFile f(QString::fromLatin1(path));
    // A missing or unreadable file gives an empty array instead of an error, which marks that face
    // as unavailable.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
} // namespace

const ReportFaces& ReportFaces::current() {
    return g_current ? *g_current : systemFaces;
}

void ReportFaces::setCurrent(const ReportFaces* faces) {
    g_current = faces;
}

QByteArray SystemReportFaces::regular() const {
    return readFace("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf");
}

QByteArray SystemReportFaces::bold() const {
    return readFace("/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf");
}

QStringList SystemReportFaces::fallbackFamilies() const {
    return {QStringLiteral("Noto Sans Devanagari"), QStringLiteral("Noto Sans Bengali"),
            QStringLiteral("Noto Sans Gurmukhi"),   QStringLiteral("Noto Sans Gujarati"),
            QStringLiteral("Noto Sans Oriya"),      QStringLiteral("Noto Sans Tamil"),
            QStringLiteral("Noto Sans Telugu"),     QStringLiteral("Noto Sans Kannada"),
            QStringLiteral("Noto Sans Malayalam"),  QStringLiteral("Noto Sans Sinhala"),
            QStringLiteral("Noto Sans Syriac"),     QStringLiteral("Noto Sans Thaana"),
            QStringLiteral("Noto Sans Khmer"),      QStringLiteral("Noto Sans NKo"),
            QStringLiteral("Symbola")};
}
