#include "widgets/page_navigator.h"

#include "widgets/signal_or_gone.h"

#include <QStackedWidget>

#include <algorithm>

PageNavigator::PageNavigator(QStackedWidget* stack, QObject* parent)
    : QObject(parent)
    , m_stack(stack)
{
}

QCoro::Task<> PageNavigator::push(QWidget* page)
{
    auto* token = new PageToken(this);
    m_pages.push_back({page, token});
    // A page deleted by someone else leaves the stack all the same.
    connect(page, &QObject::destroyed, token, [this, token] { forget(token); });
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    emit pageChanged(page);
    // The token goes with the navigator, so the caller resumes even if the page never closes.
    co_await signalOrGone(token, &PageToken::closed);
}

void PageNavigator::forget(QObject* token)
{
    const auto it = std::find_if(m_pages.begin(), m_pages.end(), [token](const Entry& e) { return e.token == token; });
    if (it == m_pages.end())
        return; // popped already
    // No pageChanged here: the stack may itself be going, taking its pages with it.
    m_pages.erase(it);
    emit static_cast<PageToken*>(token)->closed();
    token->deleteLater();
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
