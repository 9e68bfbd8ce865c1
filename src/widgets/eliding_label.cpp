/*
 * elideAtWord adds words one at a time while they still fit with "…" after them, and falls back to
 * Qt's own elision when no whole word fits. ElidingLabel paints the elided text itself instead of
 * the label's full text. It recomputes the tooltip on resizes and on font and style changes, so
 * the full text is offered only while it is cut.
 */
#include "widgets/eliding_label.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

QString elideAtWord(const QString& text, const QFontMetrics& metrics, int width)
{
    // Text that fits is returned unchanged, without dots.
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString dots = QStringLiteral("…");
    QString kept;
    for (const QString& word : text.split(QLatin1Char(' '))) {
        const QString longer = kept.isEmpty() ? word : kept + QLatin1Char(' ') + word;
        // For example, with room for "Annual budget…" but not "Annual budget report…", the result
        // is "Annual budget…".
        if (metrics.horizontalAdvance(longer + dots) > width)
            break;
        kept = longer;
    }
    // When not even the first word fits, or only blanks were kept, the text is cut by character
    // instead.
    if (kept.trimmed().isEmpty())
        return metrics.elidedText(text, Qt::ElideRight, width);
    return kept + dots;
}

ElidingLabel::ElidingLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize ElidingLabel::minimumSizeHint() const
{
    // A width of "M…" lets layouts shrink the label to almost nothing without it vanishing.
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("M…")), QLabel::minimumSizeHint().height());
}

QString ElidingLabel::shownText() const
{
    return elideAtWord(text(), fontMetrics(), contentsRect().width());
}

void ElidingLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.setFont(font());
    style()->drawItemText(&p, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(), foregroundRole());
}

void ElidingLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    updateToolTip();
}

bool ElidingLabel::event(QEvent* event)
{
    // The tooltip is updated after the base class has handled the event, so the new font is the
    // one measured.
    const bool handled = QLabel::event(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PolishRequest ||
        event->type() == QEvent::StyleChange)
        updateToolTip();
    return handled;
}

void ElidingLabel::updateToolTip()
{
    setToolTip(shownText() == text() ? QString() : text());
}
