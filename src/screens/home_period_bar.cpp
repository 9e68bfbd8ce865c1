/*
 * Builds the home screen's accounting-period strip: a caption and two clickable date boxes, each
 * showing one end of the period from the bar's own GlobalSettings copy. A click runs pickDate. It
 * opens the shared date picker, bounded so the start cannot pass the end and the end cannot come
 * before the start, then hands the new start and end to the owner's coroutine callback and awaits
 * it. The boxes refresh only through setSettings, so the owner calls it again when the period
 * changes. savePeriod is a separate helper that stores a chosen period through the settings
 * notifier and reports a failure with a snack.
 */
#include "screens/home_period_bar.h"

#include "providers/global_settings_notifier.h"
#include "screens/home_style.h"
#include "widgets/date_picker.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A date box: calendar icon, small label, the date in the chosen format below it.
QPushButton* datePill(QWidget* parent, const QString& label, const QString& name)
{
    // The object name is both the stylesheet selector, so the border applies to this button and
    // not its child labels, and the prefix of the date label's name that setSettings looks up.
    auto* pill = new QPushButton(parent);
    pill->setObjectName(name);
    pill->setCursor(Qt::PointingHandCursor);
    pill->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; "
                                       "border-radius: 16px; padding: 4px 12px; }")
                            .arg(name, theme::primary.name()));
    // The layout is installed on the button itself, so the icon and the two stacked labels are
    // drawn inside its rounded border.
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(8);
    auto* icon = new QLabel(pill);
    icon->setPixmap(
        home_style::icon(home_style::Icon::Calendar, theme::primary, 18).pixmap(18, 18));
    row->addWidget(icon);
    auto* col = new QVBoxLayout;
    col->setSpacing(0);
    auto* caption = new QLabel(label, pill);
    caption->setStyleSheet(QStringLiteral("color: #757575; font-size: 8pt;"));
    auto* date = new QLabel(pill);
    // setSettings finds this label by name plus "Date", e.g. "periodStartBoxDate", so the two
    // names must stay in step.
    date->setObjectName(name + QStringLiteral("Date"));
    date->setStyleSheet(QStringLiteral("font-weight: 600;"));
    col->addWidget(caption);
    col->addWidget(date);
    row->addLayout(col);
    // The date label starts empty, so these minimums keep room for the icon and both text lines
    // before a date is set.
    pill->setMinimumHeight(48);
    pill->setMinimumWidth(150);
    return pill;
}

} // namespace

// Stores the settings and the callback, places the caption and the two pills between equal
// stretches so they stay centred, wires each pill to pickDate with its side, then fills the
// labels.
AccountingPeriodBar::AccountingPeriodBar(const GlobalSettings& settings,
                                         PeriodChanged onPeriodChanged, QWidget* parent)
    : QFrame(parent)
    , m_settings(settings)
    , m_onPeriodChanged(std::move(onPeriodChanged))
{
    setObjectName(QStringLiteral("periodBar"));
    // The strip is the primary colour at 8% alpha, printed with two decimals, giving e.g. rgba(r,
    // g, b, 0.08) in the stylesheet.
    QColor tint = theme::primary;
    tint.setAlphaF(0.08f);
    setStyleSheet(QStringLiteral("#periodBar { background: rgba(%1, %2, %3, %4); }")
                      .arg(tint.red())
                      .arg(tint.green())
                      .arg(tint.blue())
                      .arg(tint.alphaF(), 0, 'f', 2));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    row->addStretch(1);
    auto* label = new QLabel(QStringLiteral("Set Accounting Period:"), this);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    row->addWidget(label);
    m_start = datePill(this, QStringLiteral("Start Date"), QStringLiteral("periodStartBox"));
    row->addWidget(m_start);
    row->addWidget(new QLabel(QStringLiteral("to"), this));
    m_end = datePill(this, QStringLiteral("End Date"), QStringLiteral("periodEndBox"));
    row->addWidget(m_end);
    row->addStretch(1);
    // The returned task is not kept; pickDate guards its own lifetime with a QPointer across its
    // awaits.
    connect(m_start, &QPushButton::clicked, this, [this] { pickDate(true); });
    connect(m_end, &QPushButton::clicked, this, [this] { pickDate(false); });
    // Called here so the boxes show their dates from the first paint, before any owner call.
    setSettings(settings);
}

void AccountingPeriodBar::setSettings(const GlobalSettings& settings)
{
    // pickDate reads the current dates and both picker bounds from this copy, so the picker
    // follows whatever period was last passed in.
    m_settings = settings;
    const QString start = settings.formatDateTime(settings.periodStart);
    const QString end = settings.formatDateTime(settings.periodEnd);
    m_start->findChild<QLabel*>(QStringLiteral("periodStartBoxDate"))->setText(start);
    m_end->findChild<QLabel*>(QStringLiteral("periodEndBoxDate"))->setText(end);
    // The boxes show their dates in labels of their own; say both for a screen reader.
    m_start->setAccessibleName(QStringLiteral("Period Start Date: ") + start);
    m_end->setAccessibleName(QStringLiteral("Period End Date: ") + end);
}

// Opens the picker on the tapped side's current date, waits for a choice, and drops a dismissed or
// out-of-range answer. Otherwise it builds the new period from the picked day and the other side's
// stored value.
QCoro::Task<> AccountingPeriodBar::pickDate(bool startBox)
{
    // Taken before any await: after the picker returns, a null self means the bar is gone and no
    // member may be touched.
    QPointer<AccountingPeriodBar> self(this);
    const QDateTime current = startBox ? m_settings.periodStart : m_settings.periodEnd;
    // A period never ends before it starts (that would empty the home screen): the start picker
    // ends at the period's end, the end picker starts at its start.
    const QDate first = startBox ? DatePicker::firstDate() : m_settings.periodStart.date();
    const QDate last = startBox ? m_settings.periodEnd.date() : DatePicker::lastDate();
    // Awaited calls are bound to locals first: GCC 12 destroys a temporary inside a co_await
    // expression twice.
    auto picking = DatePicker::current().pick(this, current.date(), first, last);
    const std::optional<QDate> picked = co_await picking;
    // An empty optional means the picker was dismissed. The bound checks repeat the picker's range
    // and are skipped for an invalid bound.
    if (!self || !picked || (first.isValid() && *picked < first) || (last.isValid() && *picked > last))
        co_return;
    // The other end is the one shown now; copy the action, the bar may go while it runs.
    const PeriodChanged action = m_onPeriodChanged;
    // The picked day becomes the start of that day. Picking day D on the start box gives (D 00:00,
    // stored end), and the stored end keeps its time.
    const QDateTime start = startBox ? picked->startOfDay() : m_settings.periodStart;
    const QDateTime end = startBox ? m_settings.periodEnd : picked->startOfDay();
    // The bar does not change its own labels here; the new dates appear only when the owner calls
    // setSettings.
    auto changing = action(start, end);
    co_await changing;
}

// Returns true when updatePeriod returns without throwing. A std::exception becomes a snack on
// screen ending with its message, decoded as UTF-8, and the result is false; other exception types
// are not caught here.
bool savePeriod(QWidget* screen, GlobalSettingsNotifier& settings, const QDateTime& start,
                const QDateTime& end)
{
    try {
        settings.updatePeriod(start, end);
        return true;
    } catch (const std::exception& e) {
        showSnack(screen, QStringLiteral("The accounting period could not be saved: %1")
                              .arg(QString::fromUtf8(e.what())));
        return false;
    }
}
