#include "widgets/theme.h"

#include <QApplication>
#include <QPalette>

// The kit's pictures live in this static library; the program must register them itself.
static void loadWidgetResources()
{
    Q_INIT_RESOURCE(widgets);
}

namespace theme {

void apply(QApplication& app)
{
    loadWidgetResources();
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
        // The field a message is about (widgets/field_marks.h), focused or not.
        "QLineEdit[problem=\"true\"], QComboBox[problem=\"true\"], QPlainTextEdit[problem=\"true\"] "
        "{ border: 2px solid #D32F2F; }"
        // Drop-down lists: a plain list whose highlighted entry reads white on purple (the menu-like
        // popup would draw it as an empty white box under these rules), and a flat arrow without
        // the dark bevel.
        "QComboBox { combobox-popup: 0; }"
        "QComboBox::drop-down { border: none; width: 26px; }"
        "QComboBox::down-arrow { image: url(:/widgets/icons/combo_arrow.png); width: 12px; height: 8px; }"
        "QComboBox QAbstractItemView { background: white; color: #212121; border: 1px solid #BDBDBD; outline: 0; "
        "selection-background-color: #7B1FA2; selection-color: white; }"
        "QComboBox QAbstractItemView::item { min-height: 26px; padding: 0px 6px; }"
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
