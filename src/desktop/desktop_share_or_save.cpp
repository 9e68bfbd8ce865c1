/*
 * Opens each handed-off PDF as a preview page pushed on the navigator, and completes when the
 * push's task does.
 */
#include "desktop/desktop_share_or_save.h"

#include "desktop/report_preview_page.h"
#include "widgets/page_navigator.h"

#include <stdexcept>

DesktopShareOrSave::DesktopShareOrSave(PageNavigator& navigator)
    : m_navigator(&navigator)
{
}

QCoro::Task<> DesktopShareOrSave::handOff(FinishedPdf pdf)
{
    // The QPointer turns null once the navigator is destroyed.
    if (!m_navigator)
        throw std::runtime_error("There is no window to show the report in.");
    auto* page = new ReportPreviewPage(std::move(pdf), *m_navigator);
    auto shown = m_navigator->push(page);
    co_await std::move(shown);
}
