#include "platform/desktop_opener.h"

#include <QCoroProcess>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <chrono>
#include <memory>

namespace {
DesktopOpener::Opener& customOpener()
{
    static DesktopOpener::Opener opener;
    return opener;
}
} // namespace

bool DesktopOpener::open(const QString& localPath)
{
    if (customOpener())
        return customOpener()(localPath);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(localPath));
}

QCoro::Task<bool> DesktopOpener::openFolder(QString folder)
{
    if (customOpener())
        co_return customOpener()(folder);
    // Started here rather than through QDesktopServices, which only says whether xdg-open could
    // be started, not whether it found anything to open the folder with.
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty())
        co_return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    auto process = std::make_unique<QProcess>();
    process->setProgram(xdgOpen);
    process->setArguments({folder});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // The wrapper outlives both awaits: each awaited task refers to it.
    auto awaitable = qCoro(*process);
    auto starting = awaitable.start(QIODevice::ReadOnly, std::chrono::seconds(3));
    if (!co_await starting)
        co_return false;
    // A file manager that opens leaves xdg-open running or ending well; a missing one ends it
    // with an error at once.
    auto finishing = awaitable.waitForFinished(std::chrono::seconds(3));
    const bool finished = co_await finishing;
    if (!finished && process->state() != QProcess::NotRunning) {
        QProcess* running = process.release();
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
        co_return true;
    }
    co_return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

void DesktopOpener::setOpener(Opener opener) { customOpener() = std::move(opener); }
