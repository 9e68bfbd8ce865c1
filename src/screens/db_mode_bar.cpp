/*
 * Shows the active database mode as a coloured band and asks before switching to the other mode.
 * The constructor builds the icon and caption labels and follows the scope's mode notifier, so
 * `showMode` repaints on each reported change, whoever made it. A left-button release over the
 * band, or Return, Enter or Space, runs `requestSwitch`. That confirms in a dialog, sets the
 * opposite mode on the scope and emits `switched`; if setting the mode throws, it shows a message
 * and does not emit.
 */
#include "screens/db_mode_bar.h"

#include "providers/app_scope.h"
#include "screens/report_icons.h"
#include "widgets/dialogs.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

namespace {
// One mode's appearance: band, icon and caption colours as colour names, the function that paints
// the icon in a given colour, and the caption.
struct Look {
    const char* band;
    const char* iconColor;
    const char* textColor;
    QPixmap (*icon)(const QColor&);
    const char* text;
};
// Sample is also what an unknown mode shows.
const Look kSample{"#FFECB3", "#FF6F00", "#FF6F00", flaskIcon, "SAMPLE DATABASE — Demo Data  (tap to switch)"};
const Look kActual{"#C8E6C9", "#2E7D32", "#1B5E20", padlockIcon, "ACTUAL DATABASE — Your Real Data  (tap to switch)"};
} // namespace

DbModeBar::DbModeBar(AppScope& scope, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("dbModeBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    setCursor(Qt::PointingHandCursor);
    // A stop for the keyboard too: the switch must not need a mouse.
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QStringLiteral("Switch between the real books and the demo books (Ctrl+M)"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("dbModeIcon"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("dbModeText"));
    QFont f = m_text->font();
    f.setPointSize(12);
    f.setBold(true);
    m_text->setFont(f);
    row->addWidget(m_icon);
    row->addWidget(m_text, 1);
    connect(&scope.dbMode(), &DbModeNotifier::modeChanged, this, &DbModeBar::showMode);
    // Paints the mode in force now, since the connection above only covers later changes.
    showMode(scope.dbMode().mode());
}

QString DbModeBar::text() const { return m_text->text(); }

void DbModeBar::showMode(DbMode mode)
{
    // Any mode other than actual takes the sample look.
    const Look& look = mode == DbMode::actual ? kActual : kSample;
    // The unfocused border has the band's own colour and the same 2-pixel width as the focus ring,
    // so gaining focus changes only the border colour and never the bar's size.
    setStyleSheet(QStringLiteral("#dbModeBar { background: %1; border: 2px solid %1; } "
                                 "#dbModeBar:focus { border: 2px solid %2; }")
                      .arg(QLatin1String(look.band), theme::focusRing.name()));
    m_icon->setPixmap(look.icon(QColor(QLatin1String(look.iconColor))));
    m_text->setText(QString::fromUtf8(look.text));
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(look.textColor)));
    // Exposes the mode's name as a dynamic property readable from outside the widget.
    setProperty("mode", dbModeName(mode));
    setAccessibleName(mode == DbMode::actual ? QStringLiteral("Actual database, your real data")
                                             : QStringLiteral("Sample database, demo data"));
    setAccessibleDescription(QStringLiteral("Press Enter or Space to switch to the other database"));
}

// Taking the press makes the bar receive the release too, wherever on the band it began.
void DbModeBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void DbModeBar::mouseReleaseEvent(QMouseEvent* event)
{
    // The release only switches when it ends inside the bar, so dragging off the band before
    // letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        requestSwitch();
    QWidget::mouseReleaseEvent(event);
}

void DbModeBar::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Accepting the key keeps it from reaching the parent widgets as well as starting the switch.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        event->accept();
        requestSwitch();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<> DbModeBar::requestSwitch()
{
    // The dialog is awaited, and the bar may be destroyed meanwhile; `self` is checked after the
    // await before any member is used.
    QPointer<DbModeBar> self(this);
    // The target is fixed before the dialog opens: the opposite of the mode at the moment of
    // asking.
    const bool toActual = m_scope.dbMode().mode() == DbMode::sample;
    ConfirmOptions o;
    o.title = toActual ? QStringLiteral("Switch to Actual Database?") : QStringLiteral("Switch to Sample Database?");
    o.message = toActual ? QStringLiteral("You will now work with your real, saved data. Any entries and reports will "
                                          "use your actual database.")
                         : QStringLiteral("You will switch to fictitious demo data. Changes in Sample Mode are NOT "
                                          "saved and reset on next launch.");
    o.confirmText = QStringLiteral("Switch");
    // The button colours match the target look's icon colour: 0x2E7D32 is kActual's and 0xFF6F00
    // is kSample's.
    o.confirmColor = toActual ? QColor(0x2E, 0x7D, 0x32) : QColor(0xFF, 0x6F, 0x00);
    const bool yes = co_await confirmDialog(this, o);
    if (!self || !yes)
        co_return;
    // `switched` is emitted only after `setMode` returns; the bar's own repaint comes through the
    // mode notifier, not from here.
    try {
        m_scope.setMode(toActual ? DbMode::actual : DbMode::sample);
        emit switched();
    } catch (const std::exception&) {
        showSnack(self, QStringLiteral("The database mode could not be saved, so it was not changed."));
    }
}
