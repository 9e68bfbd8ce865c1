/*
 * Keeps a rendered report in a shared temporary file and passes it to the installed ShareOrSave
 * facility. saveTo first checks the target with ProtectedFiles. It then copies the bytes into a
 * locked, hidden .part file beside the target and replaces the target with it. The facility is a
 * raw, unowned pointer, and current() throws while none is set.
 */
#include "platform/share_or_save.h"

#include "platform/durable_files.h"
#include "platform/protected_files.h"
#include "platform/temp_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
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
    ProtectedFiles::checkOutput(path);
    QFile in(renderedPath());
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("The finished report could not be read back.");
    const QFileInfo target(path);
    // What a save killed half-way left here goes first (unless another save is writing it).
    static const QRegularExpression leftovers(
        QStringLiteral("^\\..+\\.pdf\\.[A-Za-z0-9]{6}\\.part$"),
        QRegularExpression::CaseInsensitiveOption);
    // Matches names like ".Summary.pdf.k3Fz9Q.part", the shape made below. Leftovers from any
    // report in that folder go unless a writer still locks them.
    removeAbandonedFiles(target.absolutePath(), leftovers);
    QTemporaryFile out(target.absoluteDir().filePath(QStringLiteral(".") + target.fileName() +
                                                     QStringLiteral(".XXXXXX.part")));
    const auto cannotWrite = [&](const QString& why) {
        return std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(path, why).toStdString());
    };
    if (!out.open())
        throw cannotWrite(out.errorString());
    // The lock is taken before any byte is written, so a concurrent save's cleanup sees this file
    // as in use.
    const TemporaryFileLock writing(out.fileName());
    // Copy in slices: a long cash book is tens of megabytes.
    QByteArray chunk;
    // read returns an empty array at end of file, which ends the loop. Each slice is at most 1 <<
    // 20 bytes (1 MiB).
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            throw cannotWrite(out.errorString());
    }
    if (!out.flush())
        throw cannotWrite(out.errorString());
    // A new report gets the permissions of the file it replaces, or those of a new file.
    out.setPermissions(target.exists() ? QFile::permissions(target.absoluteFilePath())
                                       : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                             QFile::ReadOther);
    replaceFileDurably(out.fileName(), target.absoluteFilePath());
    // This line is reached only when replaceFileDurably returns. An earlier throw leaves
    // auto-remove on, so the partial file is deleted.
    out.setAutoRemove(false);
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
