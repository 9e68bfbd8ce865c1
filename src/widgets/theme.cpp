#include "widgets/theme.h"

#include <QApplication>
#include <QPalette>

namespace theme {

void apply(QApplication& app)
{
    app.setStyle(QStringLiteral("Fusion"));
    QPalette p = app.palette();
    p.setColor(QPalette::Highlight, primary);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, primary);
    app.setPalette(p);
    app.setStyleSheet(QStringLiteral(
        "QLineEdit, QComboBox, QPlainTextEdit { border: 1px solid #9E9E9E; border-radius: 6px; padding: 4px 6px; "
        "background: white; min-height: 22px; }"
        "QLineEdit:focus, QComboBox:focus { border: 2px solid #7B1FA2; }"
        "QPushButton { border-radius: 6px; padding: 6px 12px; }"
        "QPushButton:focus, QToolButton:focus { border: 2px solid %1; border-radius: 6px; }")
                          .arg(focusRing.name()));
}

QString filledButtonStyle(const QColor& background, const QColor& foreground)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 6px; padding: 6px 14px; "
                          "font-weight: 600; } QPushButton:focus { border: 2px solid %3; padding: 4px 12px; } "
                          "QPushButton:disabled { background: #BDBDBD; color: #EEEEEE; }")
        .arg(background.name(), foreground.name(), focusRing.name());
}

} // namespace theme
