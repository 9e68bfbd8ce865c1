#pragma once

#include <QString>

// Buttons, tabs, menus and labels with a buddy take a single "&" as a keyboard-shortcut marker
// and hide it ("Erase & Restore" would read "Erase _Restore"). Our texts show it as written.
inline QString literalText(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
