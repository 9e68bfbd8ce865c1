#include "widgets/page_navigator.h"

#include <QCoroSignal>
#include <QStackedWidget>

PageNavigator::PageNavigator(QStackedWidget* stack, QObject* parent)
    : QObject(parent)
    , m_stack(stack)
{
}

QCoro::Task<> PageNavigator::push(QWidget* page)
{
    auto* token = new PageToken(this);
    m_pages.push_back({page, token});
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    emit pageChanged(page);
    co_await qCoro(token, &PageToken::closed);
}

void PageNavigator::pop(QWidget* page)
{
    auto it = std::find_if(m_pages.begin(), m_pages.end(), [page](const Entry& e) { return e.page == page; });
    if (it == m_pages.end())
        return;
    // Close from the top down, so each awaiting caller resumes with the pages above it gone.
    while (!m_pages.empty()) {
        Entry e = m_pages.back();
        m_pages.pop_back();
        if (e.page) {
            m_stack->removeWidget(e.page);
            e.page->hide();
            e.page->deleteLater();
        }
        emit pageChanged(top());
        emit static_cast<PageToken*>(e.token)->closed();
        e.token->deleteLater();
        if (e.page == page || !e.page)
            break;
    }
}

void PageNavigator::popTop()
{
    if (!m_pages.empty())
        pop(m_pages.back().page);
}

QWidget* PageNavigator::top() const
{
    return m_pages.empty() ? m_stack->widget(0) : m_pages.back().page.data();
}
