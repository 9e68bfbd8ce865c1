#include "screens/close_books.h"

#include "books/closing.h"
#include "providers/app_scope.h"
#include "widgets/date_field.h"
#include "widgets/date_picker.h"
#include "widgets/dialogs.h"
#include "widgets/snack_bar.h"

#include <QCoroFuture>
#include <QPointer>
#include <QWidget>

namespace close_books {

namespace {

const QColor kOrange{0xF5, 0x7C, 0x00};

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
    co_return co_await scope.books().read(
        [](Sql& sql) { return books::closing::closedUntil(sql); });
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
    const QString format = scope.settings().dateFormat;
    const std::optional<QDate> now = co_await closedUntil(scope);
    if (!self)
        co_return false;
    const QDate initial = now.value_or(QDate::currentDate().addDays(-QDate::currentDate().day()));
    const std::optional<QDate> picked = co_await DatePicker::current().pick(
        host, initial, DatePicker::firstDate(), DatePicker::lastDate(), format);
    if (!picked || !self)
        co_return false;
    const QString shown = typed_dates::show(*picked, format);
    const bool yes = co_await confirmDialog(
        host, {.title = QStringLiteral("Close the books up to %1?").arg(shown),
               .message = QStringLiteral("Vouchers dated on or before %1 can no longer be added, "
                                         "changed or deleted. The closing is recorded in the "
                                         "edit log, and the books can be reopened later.")
                              .arg(shown),
               .confirmText = QStringLiteral("Close the Books"),
               .confirmColor = kOrange,
               .icon = QStringLiteral("🔒"),
               .iconColor = kOrange});
    if (!yes || !self)
        co_return false;
    co_return co_await finish(
        host, books::closing::closeUntil(scope.books(), *picked, books::Source::settings()),
        QStringLiteral("The books are closed up to %1.").arg(shown));
}

QCoro::Task<bool> askToReopen(QWidget* host, AppScope& scope)
{
    QPointer<QWidget> self(host);
    const std::optional<QDate> now = co_await closedUntil(scope);
    if (!now || !self)
        co_return false;
    const QString shown = typed_dates::show(*now, scope.settings().dateFormat);
    const bool yes = co_await confirmDialog(
        host, {.title = QStringLiteral("Reopen the books?"),
               .message = QStringLiteral("Vouchers dated on or before %1 can then be added, "
                                         "changed and deleted again. The reopening is recorded "
                                         "in the edit log.")
                              .arg(shown),
               .confirmText = QStringLiteral("Reopen the Books"),
               .confirmColor = kOrange,
               .destructive = true});
    if (!yes || !self)
        co_return false;
    co_return co_await finish(host,
                              books::closing::reopen(scope.books(), books::Source::settings()),
                              QStringLiteral("The books are open."));
}

} // namespace close_books
