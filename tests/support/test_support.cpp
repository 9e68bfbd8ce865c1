/*
 * Helpers shared by the tests. waitUntil spins the Qt event loop until a condition holds or time
 * runs out, and waitForDialog, visibleDialog and clickButton build on it to find top-level dialogs
 * and buttons by objectName. TestScope points the documents folder at a temporary directory before
 * building an AppScope on in-memory preferences, and undoes that in reverse order. The last two
 * functions start the built program as a separate process whose home, config, documents and
 * temporary folders all lie under a given directory.
 */
#include "support/test_support.h"

#include "platform/documents_folder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

namespace testing_support {

QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    // Waits up to 30 seconds. The "-" output argument sends the text to standard output, which is
    // read back as UTF-8; a run that fails or times out yields whatever was printed, possibly
    // nothing.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // The condition is checked before the clock, so one already true returns true even with a zero
    // timeout; the > test lets the loop run slightly past timeoutMs.
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        // Events are processed for up to 5 ms, then qWait(1) also lets timers and deferred
        // deletions run.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qWait(1);
    }
    return true;
}

QDialog* visibleDialog(const char* objectName)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<QDialog*>(w);
        // A null objectName matches any visible dialog; the first one in topLevelWidgets order
        // wins.
        if (d && d->isVisible() && (!objectName || d->objectName() == QLatin1String(objectName)))
            return d;
    }
    return nullptr;
}

QDialog* waitForDialog(const char* objectName, int timeoutMs)
{
    QDialog* found = nullptr;
    // found keeps the result of the last check, so it is nullptr when the wait times out.
    waitUntil([&] { return (found = visibleDialog(objectName)) != nullptr; }, timeoutMs);
    return found;
}

void clickButton(QWidget* parent, const char* objectName)
{
    auto* b = parent->findChild<QAbstractButton*>(QLatin1String(objectName));
    // The search covers all descendants; a missing button throws instead of returning quietly, so
    // the test fails with the button's name.
    if (!b)
        throw std::runtime_error(std::string("no button named ") + objectName);
    b->click();
}

void cancelForm(QWidget* form)
{
    clickButton(form, "cancelButton");
    // The question opens at once, over the form it is about.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<QDialog*>(w);
        if (d && d->isVisible() && d != form && d->objectName() == QLatin1String("confirmDialog") &&
            d->windowTitle() == QLatin1String("Discard your changes?")) {
            clickButton(d, "confirmButton");
            return;
        }
    }
}

std::shared_ptr<AppDatabase> emptyDatabase()
{
    auto db = AppDatabase::inMemory();
    // An empty job run synchronously puts the database through its first run before it is handed
    // out.
    db->runSync([](Sql&) {});
    return db;
}

TestScope::TestScope()
    : prefs(std::make_shared<MemoryPreferencesStore>())
{
    const QString dir = documents.path();
    // Set before the AppScope is built so the scope sees the temporary folder; the destructor
    // resets the scope before clearing the finder, the same order reversed.
    DocumentsFolder::setFinder([dir] { return std::optional<QString>(dir); });
    scope = std::make_unique<AppScope>(prefs);
}

TestScope::~TestScope()
{
    scope.reset();
    DocumentsFolder::setFinder({});
}

QProcessEnvironment commandEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home + QStringLiteral("/docs"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Its own temporary folder, so that what a run leaves there can be seen.
    QDir(home).mkpath(QStringLiteral("tmp"));
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    return env;
}

CommandRun runQuenvale(const QStringList& args, const QString& home)
{
    QProcess p;
    p.setProcessEnvironment(commandEnvironment(home));
    p.start(QStringLiteral(QUENVALE_BINARY), args);
    // A run that takes more than two minutes is killed, and its exit code and output are read as
    // they stand then.
    if (!p.waitForFinished(120000))
        p.kill();
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

} // namespace testing_support
