/*
 * Puts the desktop's file dialogs, print dialog and preview share-or-save into each global slot
 * that is still empty, leaving any one already installed in place.
 */
#include "desktop/desktop_seams.h"

DesktopSeams::DesktopSeams(PageNavigator& navigator, PreferencesStore& preferences)
    : m_fileDialogs(preferences)
    , m_shareOrSave(navigator)
{
    if (!FileDialogs::current())
        FileDialogs::setCurrent(&m_fileDialogs);
    if (!PrintDialog::current())
        PrintDialog::setCurrent(&m_printDialog);
    if (!ShareOrSave::installed())
        ShareOrSave::setCurrent(&m_shareOrSave);
}

DesktopSeams::~DesktopSeams()
{
    // Only slots that still hold this object's members are cleared.
    if (FileDialogs::current() == &m_fileDialogs)
        FileDialogs::setCurrent(nullptr);
    if (PrintDialog::current() == &m_printDialog)
        PrintDialog::setCurrent(nullptr);
    if (ShareOrSave::installed() == &m_shareOrSave)
        ShareOrSave::setCurrent(nullptr);
}
