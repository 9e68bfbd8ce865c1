#include "platform/share_or_save.h"

#include <QSaveFile>
#include <QTemporaryFile>
#include <stdexcept>

namespace {
ShareOrSave* g_current = nullptr;
}

FinishedPdf::FinishedPdf(QString fileName, std::shared_ptr<QTemporaryFile> file, int pages)
    : m_fileName(std::move(fileName))
    , m_file(std::move(file))
    , m_pages(pages) {}

qint64 FinishedPdf::size() const {
    return m_file ? m_file->size() : 0;
}

QString FinishedPdf::renderedPath() const {
    return m_file ? m_file->fileName() : QString();
}

QByteArray FinishedPdf::bytes() const {
    if (!m_file)
        return {};
    QFile in(m_file->fileName());
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("The finished report could not be read back.");
    return in.readAll();
}

void FinishedPdf::saveTo(const QString& path) const {
    QFile in(renderedPath());
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("The finished report could not be read back.");
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()).toStdString());
    // Copy in slices: a long cash book is tens of megabytes.
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            throw std::runtime_error(
                QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()).toStdString());
        }
    }
    if (!out.commit())
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()).toStdString());
}

ShareOrSave* ShareOrSave::installed() {
    return g_current;
}

ShareOrSave& ShareOrSave::current() {
    if (!g_current)
        throw std::runtime_error("No way to save or share the report is available.");
    return *g_current;
}

void ShareOrSave::setCurrent(ShareOrSave* facility) {
    g_current = facility;
}

QCoro::Task<> RecordingShareOrSave::handOff(FinishedPdf pdf) {
    received.push_back(std::move(pdf));
    co_return;
}
