/*
 * ScreenPage stacks an AppBar above an empty body widget that subclasses fill through bodyColumn.
 * The back arrow goes to requestClose, which asks confirmDiscard first when hasUnsavedChanges is
 * true, then pops the page through the navigator. On the first show, the focus is moved into the
 * body one event-loop turn later.
 */
#include "widgets/empty_page.h"

#include "widgets/app_bar.h"
#include "widgets/guarded_dialog.h"
#include "widgets/page_navigator.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

ScreenPage::ScreenPage(PageNavigator& navigator, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_navigator(navigator)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_appBar = new AppBar(title, true, this);
    // Back goes through requestClose, not close, so unsaved changes are asked about first.
    connect(m_appBar, &AppBar::backRequested, this, [this] { requestClose(); });
    col->addWidget(m_appBar);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("pageBody"));
    col->addWidget(m_body, 1);
}

void ScreenPage::close() { m_navigator.pop(this); }

QVBoxLayout* ScreenPage::bodyColumn(const QMargins& margins, int spacing)
{
    auto* col = new QVBoxLayout(m_body);
    col->setContentsMargins(margins);
    if (spacing >= 0)
        col->setSpacing(spacing);
    return col;
}

void ScreenPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show moves the focus; returning to the page keeps it where it was.
    if (m_shown)
        return;
    m_shown = true;
    // After the page is up; a page that fills itself later may move the focus on.
    QPointer<ScreenPage> self(this);
    // The zero-delay timer runs after the page is laid out; the guard skips a page that was
    // deleted or hidden meanwhile.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible())
            return;
        QWidget* target = firstField(self->body());
        if (!target) {
            // The fallback walks the focus chain from the body and stops when it returns to the
            // body. It takes the first enabled, visible widget inside the body that accepts Tab
            // focus.
            for (QWidget* w = self->body()->nextInFocusChain(); w && w != self->body();
                 w = w->nextInFocusChain()) {
                if (self->body()->isAncestorOf(w) && w->isEnabled() && w->isVisible() &&
                    (w->focusPolicy() & Qt::TabFocus)) {
                    target = w;
                    break;
                }
            }
        }
        if (target)
            target->setFocus(Qt::TabFocusReason);
    });
}

QCoro::Task<> ScreenPage::requestClose()
{
    // While a question is open, another back request does nothing, so pressing back twice never
    // opens two questions.
    if (m_asking)
        co_return;
    if (hasUnsavedChanges()) {
        m_asking = true;
        QPointer<ScreenPage> self(this);
        const bool discard = co_await confirmDiscard(this);
        // The page may be deleted while the question is open; it then returns without touching its
        // members.
        if (!self)
            co_return;
        m_asking = false;
        if (!discard)
            co_return;
    }
    close();
}

EmptyPage::EmptyPage(PageNavigator& navigator, const QString& title, QWidget* parent)
    : ScreenPage(navigator, title, parent)
{
    setObjectName(QStringLiteral("emptyPage"));
}
