#pragma once

#include "platform/print_dialog.h"

// The system's print dialog: printer, page range, copies, the printer's own options and
// "Print to File" as PDF.
class QtPrintDialog : public PrintDialog {
public:
    QCoro::Task<bool> choose(QPrinter& printer, int pageCount, QString suggestedFile) override;
};
