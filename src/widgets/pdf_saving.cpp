/*
 * Saves a finished report to a path the user picks and opens a saved one in the desktop's viewer,
 * telling the outcome in a snack.
 */
#include "widgets/pdf_saving.h"

#include "platform/desktop_opener.h"
#include "platform/file_dialogs.h"
#include "platform/share_or_save.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QPointer>
#include <QWidget>

QCoro::Task<std::optional<QString>> savePdfAs(QWidget* from, FinishedPdf pdf)
{
    // Guarded so that, if `from` is destroyed while the dialog is open, showSnack gets null and
    // shows nothing.
    QPointer<QWidget> host(from);
    FileDialogs& dialogs = FileDialogs::require();
    auto asked = dialogs.saveFile(QStringLiteral("Save Report"), pdf.fileName(), QStringLiteral("pdf"));
    std::optional<QString> path = co_await asked;
    if (!path || path->isEmpty())
        co_return std::nullopt;
    // "report" becomes "report.pdf"; "r.PDF" is kept as typed.
    if (!path->endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        *path += QStringLiteral(".pdf");
    pdf.saveTo(*path);
    showSnack(host, pdf_saving::savedTo(*path), theme::successGreen);
    co_return path;
}

void openSavedPdf(QWidget* from, const QString& path)
{
    if (!DesktopOpener::open(path))
        showSnack(from, QString::fromLatin1(pdf_saving::noViewer));
}
