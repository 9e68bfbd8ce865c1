#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

class FinishedPdf;
class QWidget;

// Keeping a finished report, as every place that offers it does it: the save dialog (the file
// dialogs' seam, starting where the last PDF went), the atomic write, and the green
// "Saved to <path>" snack. Resolves with the path, or nothing when the dialog was cancelled;
// a failed write throws std::runtime_error with a readable reason and shows nothing.
QCoro::Task<std::optional<QString>> savePdfAs(QWidget* from, FinishedPdf pdf);

// Opens a saved PDF in the desktop's viewer; when no viewer could be started, a snack says so.
void openSavedPdf(QWidget* from, const QString& path);

// The texts of those snacks.
namespace pdf_saving {
inline QString savedTo(const QString& path) { return QStringLiteral("Saved to ") + path; }
inline constexpr const char* noViewer = "The PDF was saved but no viewer could open it.";
} // namespace pdf_saving
