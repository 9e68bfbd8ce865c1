#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QTemporaryFile;

class QPdfDocument;
class QPrinter;

// The pages a printer set up by the print dialog asks for, 0-based, in printing order (copies
// the printer cannot make itself included).
std::vector<int> pagesToPrint(const QPrinter& printer, int pageCount);

enum class PrintOutcome { Printed, Cancelled };

// Prints the chosen pages of `document` on `printer`, each page rendered at the printer's
// resolution (at most 600 dpi; 300 for a PDF file), fitted to the paper in the document's
// orientation. `progress(done, total)` is called before each page; false cancels the job.
// Throws std::runtime_error when the printer cannot start or fails on the way.
PrintOutcome printPdf(QPdfDocument& document, QPrinter& printer,
                      const std::function<bool(int done, int total)>& progress);

// Printing to a file (the print dialog's "Print to file"): the file may not be the books, a file
// in the folder of their copies or another database, and it is printed beside its target under a
// temporary name, to take its place only once whole and on the disk.
class PrintToFile {
public:
    // Nothing when the printer prints on paper. Throws OutputRefused (nothing is written then)
    // or std::runtime_error when no temporary file can be made there.
    static std::unique_ptr<PrintToFile> redirect(QPrinter& printer);
    ~PrintToFile();
    PrintToFile(const PrintToFile&) = delete;
    PrintToFile& operator=(const PrintToFile&) = delete;

    // The job printed: the file takes its place. Throws std::runtime_error naming it.
    void finish();

private:
    PrintToFile(QPrinter& printer, QString target, std::unique_ptr<QTemporaryFile> temp);
    QPrinter& m_printer;
    QString m_target;
    std::unique_ptr<QTemporaryFile> m_temp;
};
