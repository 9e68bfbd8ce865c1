/*
 * Closes and reopens the books up to a date, and shows the current state in a row with two
 * buttons. askToClose and askToReopen each read the current closing date and ask the user: a date
 * picker and a confirmation, or a confirmation only. They then hand the books operation to finish,
 * which waits for it, turns an exception into a refusal, shows a snack bar and reports success.
 * ClosedPeriodRow calls these from its buttons and, after a success, refreshes its label before
 * emitting changed.
 */
#include "screens/close_books.h"

#include "books/closing.h"
#include "books/reads.h"
#include "providers/app_scope.h"
#include "widgets/date_field.h"
#include "widgets/date_picker.h"
#include "widgets/dialogs.h"
#include "widgets/snack_bar.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QPointer>
#include <QWidget>

namespace close_books {

namespace {

const QColor kOrange{0xF5, 0x7C, 0x00};

// Waits for a books operation and reports whether it succeeded. An exception becomes an Invalid
// refusal carrying its message, so callers see one result type. The snack bar shows done on
// success and the outcome's message otherwise; it is skipped if host was destroyed meanwhile, but
// the result is still returned.
QCoro::Task<bool> finish(QWidget* host, QFuture<books::Outcome> running, QString done)
{
    QPointer<QWidget> self(host);
    books::Outcome outcome;
    try {
        outcome = co_await running;
    } catch (const std::exception& e) {
        outcome =
            books::Outcome::refused(books::Outcome::Status::Invalid, QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return outcome.ok();
    showSnack(host, outcome.ok() ? done : outcome.message);
    co_return outcome.ok();
}

} // namespace

QCoro::Task<std::optional<QDate>> closedUntil(AppScope& scope)
{
    // Awaited by name: GCC destroys a temporary in a co_await expression twice.
    auto reading = books::reads::closedUntil(scope.books());
    co_return co_await reading;
}

QString stateText(const std::optional<QDate>& until, const QString& dateFormat)
{
    return until ? QStringLiteral("The books are closed up to %1.")
                       .arg(typed_dates::show(*until, dateFormat))
                 : QStringLiteral("The books are open.");
}

QCoro::Task<bool> askToClose(QWidget* host, AppScope& scope)
{
    QPointer<QWidget> self(host);
    // The date format is read once, before any await, and serves both the picker and the
    // confirmation text.
    const QString format = scope.settings().dateFormat;
    auto reading = closedUntil(scope);
    const std::optional<QDate> now = co_await reading;
    if (!self)
        co_return false;
    // Without a closing date the picker starts on the last day of the previous month: on the 15th,
    // stepping back 15 days lands on the previous month's last day.
    const QDate initial = now.value_or(QDate::currentDate().addDays(-QDate::currentDate().day()));
    auto picking = DatePicker::current().pick(host, initial, DatePicker::firstDate(),
                                              DatePicker::lastDate(), format);
    const std::optional<QDate> picked = co_await picking;
    // A cancelled picker gives no date, and then nothing is asked or changed.
    if (!picked || !self)
        co_return false;
    const QString shown = typed_dates::show(*picked, format);
    auto asking = confirmDialog(
        host, {.title = QStringLiteral("Close the books up to %1?").arg(shown),
               .message = QStringLiteral("Vouchers dated on or before %1 can no longer be added, "
                                         "changed or deleted. The closing is recorded in the "
                                         "edit log, and the books can be reopened later.")
                              .arg(shown),
               .confirmText = QStringLiteral("Close the Books"),
               .confirmColor = kOrange,
               .icon = QStringLiteral("🔒"),
               .iconColor = kOrange});
    const bool yes = co_await asking;
    if (!yes || !self)
        co_return false;
    // The operation starts only after the confirmation; finish shows its result and passes its
    // success back.
    auto closing =
        finish(host, books::closing::closeUntil(scope.books(), *picked, books::Source::settings()),
               QStringLiteral("The books are closed up to %1.").arg(shown));
    co_return co_await closing;
}

QCoro::Task<bool> askToReopen(QWidget* host, AppScope& scope)
{
    QPointer<QWidget> self(host);
    auto reading = closedUntil(scope);
    const std::optional<QDate> now = co_await reading;
    // Open books have nothing to reopen, so no question is asked and the result is false.
    if (!now || !self)
        co_return false;
    const QString shown = typed_dates::show(*now, scope.settings().dateFormat);
    auto asking = confirmDialog(
        host, {.title = QStringLiteral("Reopen the books?"),
               .message = QStringLiteral("Vouchers dated on or before %1 can then be added, "
                                         "changed and deleted again. The reopening is recorded "
                                         "in the edit log.")
                              .arg(shown),
               .confirmText = QStringLiteral("Reopen the Books"),
               .confirmColor = kOrange,
               .destructive = true});
    const bool yes = co_await asking;
    if (!yes || !self)
        co_return false;
    auto reopening = finish(host, books::closing::reopen(scope.books(), books::Source::settings()),
                            QStringLiteral("The books are open."));
    co_return co_await reopening;
}

} // namespace close_books

ClosedPeriodRow::ClosedPeriodRow(AppScope& scope, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("closedPeriodRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("closedState"));
    m_state->setWordWrap(true);
    row->addWidget(m_state, 1);
    m_close = new QPushButton(QStringLiteral("Close the books up to…"), this);
    m_close->setObjectName(QStringLiteral("closeBooksButton"));
    m_reopen = new QPushButton(QStringLiteral("Reopen the Books"), this);
    m_reopen->setObjectName(QStringLiteral("reopenBooksButton"));
    // Reopen stays hidden until refresh has read a closing date.
    m_reopen->hide();
    row->addWidget(m_close);
    row->addWidget(m_reopen);
    connect(m_close, &QPushButton::clicked, this, [this] { ask(true); });
    connect(m_reopen, &QPushButton::clicked, this, [this] { ask(false); });
    // The first read is deferred to the event loop, so the row is fully built and its signals can
    // be connected before refreshed fires.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

QCoro::Task<> ClosedPeriodRow::refresh()
{
    QPointer self(this);
    std::optional<QDate> until;
    // A failed read leaves until empty, so the books show as open and Reopen stays hidden.
    try {
        auto reading = close_books::closedUntil(m_scope);
        until = co_await reading;
    } catch (const std::exception&) {
        // Shown as open; closing again tells what is wrong.
    }
    if (!self)
        co_return;
    m_until = until;
    m_state->setText(close_books::stateText(until, m_scope.settings().dateFormat));
    m_reopen->setVisible(until.has_value());
    emit refreshed();
}

QCoro::Task<> ClosedPeriodRow::ask(bool close)
{
    QPointer self(this);
    auto asking =
        close ? close_books::askToClose(this, m_scope) : close_books::askToReopen(this, m_scope);
    const bool done = co_await asking;
    // Nothing is refreshed when the user cancelled or the books refused the change.
    if (!self || !done)
        co_return;
    // The label is refreshed first so that listeners of changed see the new date; self is checked
    // again because refresh awaits.
    auto refreshing = refresh();
    co_await refreshing;
    if (self)
        emit changed();
}
