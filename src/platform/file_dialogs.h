#pragma once

#include <QCoroTask>
#include <QString>
#include <deque>
#include <optional>
#include <vector>

// The file dialogs: save a file and pick one file to open, each with a title and one allowed
// extension. The desktop program installs a Qt implementation; tests and headless runs use the
// scripted one. Both operations answer the chosen path, or nothing when the user cancelled.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // `extension` is given without the dot, e.g. "xlsx".
    virtual QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName,
                                                          QString extension) = 0;
    virtual QCoro::Task<std::optional<QString>> pickFile(QString title, QString extension) = 0;

    // The dialogs in use, or nullptr when none is installed.
    static FileDialogs* current();
    static void setCurrent(FileDialogs* dialogs);
    // current(), or throws std::runtime_error when no dialogs are installed.
    static FileDialogs& require();
};

// Answers from a script, in order, and remembers every request (tests read them).
class ScriptedFileDialogs : public FileDialogs {
public:
    struct Request {
        enum class Kind { Save, Pick };
        Kind kind;
        QString title;
        QString suggestedName;
        QString extension;
    };

    // Queues the answer to the next request; nullopt stands for a cancelled dialog.
    void answer(std::optional<QString> path) { m_answers.push_back(std::move(path)); }
    const std::vector<Request>& requests() const { return m_requests; }

    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName,
                                                  QString extension) override;
    QCoro::Task<std::optional<QString>> pickFile(QString title, QString extension) override;

private:
    std::optional<QString> next();

    std::deque<std::optional<QString>> m_answers;
    std::vector<Request> m_requests;
};
