#pragma once

#include <functional>
#include <vector>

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
