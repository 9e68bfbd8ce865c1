#pragma once

#include "desktop/desktop_share_or_save.h"
#include "desktop/qt_file_dialogs.h"
#include "desktop/qt_print_dialog.h"

class PageNavigator;
class PreferencesStore;

// The desktop's side of the platform seams, put in place once for the whole run by the
// application: Qt's file dialogs, the system's print dialog, and the report preview as the
// share-or-save facility, so that every page reaches them whichever was opened first. A seam
// already installed (a test's scripted one) is kept; those installed here go with this object.
class DesktopSeams {
public:
    DesktopSeams(PageNavigator& navigator, PreferencesStore& preferences);
    ~DesktopSeams();
    DesktopSeams(const DesktopSeams&) = delete;
    DesktopSeams& operator=(const DesktopSeams&) = delete;

private:
    QtFileDialogs m_fileDialogs;
    QtPrintDialog m_printDialog;
    DesktopShareOrSave m_shareOrSave;
};
