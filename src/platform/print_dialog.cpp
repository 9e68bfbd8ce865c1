/*
 * Holds the installed PrintDialog pointer; the scripted dialog counts calls, keeps the last
 * suggested file and answers through its script.
 */
#include "platform/print_dialog.h"

namespace {
PrintDialog* g_current = nullptr;
} // namespace

PrintDialog* PrintDialog::current()
{
    return g_current;
}

void PrintDialog::setCurrent(PrintDialog* dialog)
{
    g_current = dialog;
}

QCoro::Task<bool> ScriptedPrintDialog::choose(QPrinter& printer, int pageCount, QString suggested)
{
    ++requests;
    suggestedFile = suggested;
    // With no script, the dialog answers as if cancelled.
    co_return m_script ? m_script(printer, pageCount) : false;
}
