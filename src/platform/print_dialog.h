#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

class QPrinter;

// The print dialog: lets the user choose a printer, the pages, the copies and the printer's own
// options for a document of `pageCount` pages, writing the choices into `printer`. Answers true
// when the user chose to print. `suggestedFile` is where "Print to File" writes unless the user
// names another file. The desktop shows the system's dialog; tests script the answer.
class PrintDialog {
public:
    virtual ~PrintDialog() = default;
    virtual QCoro::Task<bool> choose(QPrinter& printer, int pageCount, QString suggestedFile) = 0;

    // The dialog in use, or nullptr when none is installed.
    static PrintDialog* current();
    static void setCurrent(PrintDialog* dialog);
};

// Answers by calling a function with the printer (it sets what a user would have chosen).
class ScriptedPrintDialog : public PrintDialog {
public:
    using Script = std::function<bool(QPrinter& printer, int pageCount)>;
    explicit ScriptedPrintDialog(Script script)
        : m_script(std::move(script))
    {
    }
    QCoro::Task<bool> choose(QPrinter& printer, int pageCount, QString suggestedFile) override;
    int requests = 0;
    QString suggestedFile; // as last asked

private:
    Script m_script;
};
