/*
 * Runs a local event loop until a future finishes, showing a frameless on-top notice only when the
 * wait outlasts a delay.
 */
#include "widgets/wait_notice.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QLabel>
#include <QTimer>

#include <memory>

void waitWithNotice(QFuture<void> work, const QString& text, int delayMs)
{
    if (work.isFinished())
        return;
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    // The notice is made only if the timer fires, and is deleted when the function returns.
    std::unique_ptr<QLabel> notice;
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, &loop, [&] {
        notice = std::make_unique<QLabel>(text);
        notice->setObjectName(QStringLiteral("waitNotice"));
        notice->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        notice->setAlignment(Qt::AlignCenter);
        notice->setMargin(24);
        notice->setStyleSheet(
            QStringLiteral("background: #323232; color: white; font-size: 14px;"));
        notice->show();
    });
    watcher.setFuture(work);
    later.start(delayMs);
    // Entered only while the work still runs; the watcher's finished() ends it.
    if (!watcher.isFinished())
        loop.exec();
}
