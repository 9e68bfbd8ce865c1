/*
 * Shows timed messages at the bottom of a window, one at a time: show() records each message and
 * queues it, and the single-shot timer hides the current one and starts the next. A host is a
 * child of its window and is found again there by type, so a window keeps one queue.
 */
#include "widgets/snack_bar.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

SnackBarHost* SnackBarHost::forWidget(QWidget* anyWidget)
{
    QWidget* window = anyWidget->window();
    if (auto* host = window->findChild<SnackBarHost*>(QString(), Qt::FindDirectChildrenOnly))
        return host;
    return new SnackBarHost(window);
}

SnackBarHost::SnackBarHost(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    m_label = new QLabel(window);
    m_label->setObjectName(QStringLiteral("snackBar"));
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText); // failure texts may contain "<"
    m_label->setContentsMargins(16, 12, 16, 12);
    m_label->hide();
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_label->hide();
        m_showing = false;
        showNext();
    });
    // Resizing the window moves a visible message to the new bottom edge.
    window->installEventFilter(this);
}

bool SnackBarHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize && m_showing)
        place();
    return QObject::eventFilter(watched, event);
}

void SnackBarHost::show(const QString& text, const QColor& background)
{
    m_history.push_back({text, background});
    m_queue.push_back({text, background});
    // While a message shows the new one waits; the timer's timeout takes it from the queue.
    if (!m_showing)
        showNext();
}

QString SnackBarHost::currentText() const { return m_showing ? m_label->text() : QString(); }

void SnackBarHost::showNext()
{
    if (m_queue.empty())
        return;
    const Message m = m_queue.front();
    m_queue.pop_front();
    m_label->setText(m.text);
    m_label->setStyleSheet(QStringLiteral("#snackBar { background: %1; color: white; border-radius: 4px; font-size: 14px; }")
                               .arg(m.background.name()));
    m_showing = true;
    place();
    m_label->show();
    m_label->raise();
    m_timer->start(kDurationMs);
}

void SnackBarHost::place()
{
    const int margin = 12;
    const int width = m_window->width() - 2 * margin;
    // A 400-pixel window gives a 376-pixel label, 12 pixels in from each side; it is never
    // narrower than 100.
    m_label->setFixedWidth(qMax(100, width));
    // adjustSize() gives the wrapped text's height, which places the label 12 pixels above the
    // bottom.
    m_label->adjustSize();
    m_label->move(margin, m_window->height() - m_label->height() - margin);
}

void showSnack(QWidget* from, const QString& text, const QColor& background)
{
    if (!from)
        return;
    SnackBarHost::forWidget(from)->show(text, background);
}
