/*
 * Holds the process-wide FileDialogs pointer and implements the scripted dialogs. Each saveFile or
 * pickFile call records a Request and then takes the next queued answer, first in, first out.
 */
#include "platform/file_dialogs.h"

#include <stdexcept>

namespace {
FileDialogs* g_current = nullptr;
} // namespace

FileDialogs* FileDialogs::current() { return g_current; }

void FileDialogs::setCurrent(FileDialogs* dialogs) { g_current = dialogs; }

FileDialogs& FileDialogs::require()
{
    // Callers that need a dialog get a reportable error instead of a null pointer.
    if (!g_current)
        throw std::runtime_error("No file dialog is available here.");
    return *g_current;
}

std::optional<QString> ScriptedFileDialogs::next()
{
    // An unscripted request behaves like a cancelled dialog.
    if (m_answers.empty())
        return std::nullopt;
    // Swapping moves the answer out of the front slot before pop_front destroys that slot.
    std::optional<QString> a;
    a.swap(m_answers.front());
    m_answers.pop_front();
    return a;
}

QCoro::Task<std::optional<QString>> ScriptedFileDialogs::saveFile(QString title, QString suggestedName,
                                                                  QString extension)
{
    // The request is recorded even when no answer is queued, so tests can see unanswered requests
    // too.
    m_requests.push_back({Request::Kind::Save, title, suggestedName, extension});
    co_return next();
}

QCoro::Task<std::optional<QString>> ScriptedFileDialogs::pickFile(QString title, QString extension)
{
    m_requests.push_back({Request::Kind::Pick, title, QString(), extension});
    co_return next();
}
