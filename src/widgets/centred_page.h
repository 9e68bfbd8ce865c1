#pragma once

class QScrollArea;
class QString;
class QVBoxLayout;
class QWidget;

// A settings page's form: a column at most `maxWidth` wide, centred in a frame that scrolls when
// the window is short. The frame takes no keyboard focus of its own; its fields do.
struct CentredPage {
    QScrollArea* scroll; // the page, to be placed in the screen
    QWidget* content;    // the fields' parent
    QVBoxLayout* column; // where the fields go, top to bottom
};
CentredPage centredScrollingPage(QWidget* parent, const QString& objectName, int maxWidth,
                                 int spacing);
