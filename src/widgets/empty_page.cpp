#include "widgets/empty_page.h"

#include "widgets/app_bar.h"
#include "widgets/page_navigator.h"

#include <QVBoxLayout>

ScreenPage::ScreenPage(PageNavigator& navigator, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_navigator(navigator)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_appBar = new AppBar(title, true, this);
    connect(m_appBar, &AppBar::backRequested, this, &ScreenPage::close);
    col->addWidget(m_appBar);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("pageBody"));
    col->addWidget(m_body, 1);
}

void ScreenPage::close() { m_navigator.pop(this); }

EmptyPage::EmptyPage(PageNavigator& navigator, const QString& title, QWidget* parent)
    : ScreenPage(navigator, title, parent)
{
    setObjectName(QStringLiteral("emptyPage"));
}
