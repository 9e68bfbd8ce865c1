/*
 * Builds a scroll area holding a content widget, with a stretch on each side to centre it, and a
 * vertical layout inside that widget. The three are returned for the caller to fill and place.
 */
#include "widgets/centred_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

CentredPage centredScrollingPage(QWidget* parent, const QString& objectName, int maxWidth,
                                 int spacing)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    // The inner widget follows the viewport's width, so the stretches have room to centre.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* outer = new QWidget;
    auto* centre = new QHBoxLayout(outer);
    auto* content = new QWidget(outer);
    content->setMaximumWidth(maxWidth);
    centre->addStretch(1);
    // With a 1:4:1 split the content takes four sixths of the width until it reaches maxWidth. The
    // two stretches then share the rest.
    centre->addWidget(content, 4);
    centre->addStretch(1);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 20, 16, 20);
    column->setSpacing(spacing);
    scroll->setWidget(outer);
    return {scroll, content, column};
}
