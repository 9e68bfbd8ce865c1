/*
 * Previews finished PDFs on a navigator's page stack, and installs one process-wide instance as
 * the current share-or-save unless another is already installed.
 */
#include "screens/desktop_share_or_save.h"

#include "screens/report_preview_page.h"
#include "widgets/page_navigator.h"

#include <stdexcept>

QCoro::Task<> DesktopShareOrSave::handOff(FinishedPdf pdf)
{
    // The guarded pointer becomes null once the navigator is destroyed, so this throws instead of
    // using a deleted navigator.
    if (!m_navigator)
        throw std::runtime_error("There is no window to show the report in.");
    auto* page = new ReportPreviewPage(std::move(pdf), *m_navigator);
    auto shown = m_navigator->push(page);
    co_await std::move(shown);
}

void DesktopShareOrSave::installIfNone(PageNavigator& navigator)
{
    static DesktopShareOrSave desktop;
    if (!ShareOrSave::installed())
        ShareOrSave::setCurrent(&desktop);
    if (ShareOrSave::installed() == &desktop)
        desktop.m_navigator = &navigator;
}
