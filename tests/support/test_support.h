#pragma once

#include "database/app_database.h"
#include "platform/preferences_store.h"
#include "providers/app_scope.h"

#include <QCoroTask>
#include <QDialog>
#include <QFuture>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>

namespace testing_support {

// Runs the event loop until the future is ready, then returns its result (rethrowing its error).
template <class T> T await(QFuture<T> f)
{
    while (!f.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // What the job posted before it finished (the books' announcement of a change) is delivered
    // before the caller goes on, as it is for a coroutine that awaits the job.
    QCoreApplication::sendPostedEvents();
    if constexpr (std::is_void_v<T>)
        f.waitForFinished();
    else
        return f.result();
}

// Runs the event loop until `done` holds or `timeoutMs` passes; returns whether it holds.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// The top-level dialog with this objectName that is visible now, or nullptr.
QDialog* visibleDialog(const char* objectName = nullptr);
// Waits for such a dialog to appear.
QDialog* waitForDialog(const char* objectName = nullptr, int timeoutMs = 5000);
// Clicks the button with this objectName inside `parent`.
void clickButton(QWidget* parent, const char* objectName);
// Presses "Cancel" of a form; when the form asks "Discard your changes?", discards.
void cancelForm(QWidget* form);

// The text of a PDF file, read by pdftotext (a document as a viewer shows it).
QString pdfText(const QString& path);

// A fresh in-memory database with the empty schema, opened and ready.
std::shared_ptr<AppDatabase> emptyDatabase();

// An AppScope on in-memory preferences and a temporary documents folder.
struct TestScope {
    TestScope();
    ~TestScope();
    QTemporaryDir documents;
    std::shared_ptr<MemoryPreferencesStore> prefs;
    std::unique_ptr<AppScope> scope;
};

// One run of the built program, headless.
struct CommandRun {
    int status = -1;
    QString out, err;
    // The last line on stderr: the command's own message.
    QString message() const { return err.trimmed().split(QLatin1Char('\n')).last(); }
};
// The environment of such a run: preferences, documents and temporary files kept in `home`,
// never the user's.
QProcessEnvironment commandEnvironment(const QString& home);
CommandRun runQuenvale(const QStringList& args, const QString& home);

} // namespace testing_support
