/*
 * Every caller reaches the picker through current(), which returns whatever setCurrent installed,
 * or a static calendar dialog when nothing is installed. The calendar picker builds a dialog with
 * a typed field, a month list, a year box and a calendar, and uses signals to keep them in step.
 * The calendar's page and selection update the lists and the typed text, while the lists and the
 * typed text move the calendar. It awaits runDialog and returns the calendar's selected date only
 * when the dialog is accepted. The scripted picker records each request and answers from its
 * queue.
 */
#include "widgets/date_picker.h"

#include "widgets/date_field.h"
#include "widgets/dialogs.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {
// Used whenever no picker is installed, so setCurrent(nullptr) returns every caller to the
// calendar dialog.
CalendarDatePicker g_calendar;
DatePicker* g_current = nullptr;
} // namespace

DatePicker& DatePicker::current() { return g_current ? *g_current : g_calendar; }

void DatePicker::setCurrent(DatePicker* picker) { g_current = picker; }

QCoro::Task<std::optional<QDate>> CalendarDatePicker::pick(QWidget* parent, QDate initial, QDate first,
                                                           QDate last, QString dateFormat)
{
    // runDialog deletes the dialog later, so the dialog is held through a QPointer and not through
    // an owner.
    QPointer<QDialog> dlg = new QDialog(parent);
    dlg->setObjectName(QStringLiteral("datePickerDialog"));
    dlg->setWindowTitle(QStringLiteral("Select date"));
    auto* col = new QVBoxLayout(dlg);

    // The date typed in the organisation's format; the calendar follows it.
    auto* typedLabel = new QLabel(QStringLiteral("&Date"), dlg);
    auto* typed = new QLineEdit(dlg);
    typed->setObjectName(QStringLiteral("pickerDateInput"));
    typed->setPlaceholderText(dateFormat);
    typed->setToolTip(QStringLiteral("Type a date as %1").arg(typed_dates::formsText(dateFormat)));
    typedLabel->setBuddy(typed);
    col->addWidget(typedLabel);
    col->addWidget(typed);

    // Month and year lists reach a date of birth decades back in a few keys.
    auto* row = new QHBoxLayout;
    auto* previous = new QToolButton(dlg);
    previous->setObjectName(QStringLiteral("pickerPreviousMonth"));
    previous->setText(QStringLiteral("‹"));
    previous->setToolTip(QStringLiteral("Previous month"));
    previous->setAccessibleName(QStringLiteral("Previous month"));
    auto* month = new QComboBox(dlg);
    month->setObjectName(QStringLiteral("pickerMonth"));
    month->setAccessibleName(QStringLiteral("Month"));
    // The month names are English whatever the locale. Each item holds its month number, and its
    // index is that number minus one, which showPage and turnTo rely on.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (int m = 1; m <= 12; ++m)
        month->addItem(english.standaloneMonthName(m), m);
    auto* year = new QSpinBox(dlg);
    year->setObjectName(QStringLiteral("pickerYear"));
    year->setAccessibleName(QStringLiteral("Year"));
    // The year box reaches only the years of the range, for example 2000 to 2100 for the program's
    // pickers.
    year->setRange(first.year(), last.year());
    year->setGroupSeparatorShown(false);
    auto* next = new QToolButton(dlg);
    next->setObjectName(QStringLiteral("pickerNextMonth"));
    next->setText(QStringLiteral("›"));
    next->setToolTip(QStringLiteral("Next month"));
    next->setAccessibleName(QStringLiteral("Next month"));
    row->addWidget(previous);
    row->addWidget(month, 1);
    row->addWidget(year);
    row->addWidget(next);
    col->addLayout(row);

    auto* cal = new QCalendarWidget(dlg);
    cal->setObjectName(QStringLiteral("pickerCalendar"));
    cal->setAccessibleName(QStringLiteral("Calendar"));
    cal->setMinimumDate(first);
    cal->setMaximumDate(last);
    cal->setSelectedDate(initial);
    cal->setGridVisible(true);
    // Our own month and year lists and typed field take the place of the calendar's bar and
    // its typed editor (which follows the locale's order, not the organisation's).
    cal->setNavigationBarVisible(false);
    cal->setDateEditEnabled(false);
    col->addWidget(cal);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Ok, dlg);
    col->addWidget(box);

    // While a date is being typed, the calendar follows it and never rewrites the typing.
    auto typing = std::make_shared<bool>(false);
    const auto showPage = [=](QDate selected) {
        // Without these blockers, setting the year would emit valueChanged and call turnTo, which
        // would move the selection again from inside the calendar's own signal.
        const QSignalBlocker b1(month), b2(year);
        month->setCurrentIndex(cal->monthShown() - 1);
        year->setValue(cal->yearShown());
        // A page change alone passes an invalid date, so the typed text changes only when the
        // selection does.
        if (selected.isValid() && !*typing)
            typed->setText(typed_dates::show(selected, dateFormat));
    };
    QObject::connect(cal, &QCalendarWidget::currentPageChanged, dlg,
                     [=](int, int) { showPage(QDate()); });
    QObject::connect(cal, &QCalendarWidget::selectionChanged, dlg,
                     [=] { showPage(cal->selectedDate()); });
    const auto turnTo = [=](int y, int m) {
        // The selected day moves with the page, so OK takes the month and year chosen.
        const QDate was = cal->selectedDate();
        // The day is kept but cut to the target month's length. For example, 31 January turned to
        // February 2023 gives min(31, 28), which is 28 February. The result is then clamped, so a
        // page past the last date selects the last date.
        const QDate target(y, m, std::min(was.day(), QDate(y, m, 1).daysInMonth()));
        cal->setSelectedDate(std::clamp(target, first, last));
        cal->setCurrentPage(y, m);
    };
    // activated fires only on a user choice, not when showPage sets the index, so showPage never
    // leads back here.
    QObject::connect(month, &QComboBox::activated, dlg,
                     [=](int index) { turnTo(year->value(), index + 1); });
    QObject::connect(year, &QSpinBox::valueChanged, dlg,
                     [=](int y) { turnTo(y, month->currentIndex() + 1); });
    QObject::connect(previous, &QToolButton::clicked, cal, &QCalendarWidget::showPreviousMonth);
    QObject::connect(next, &QToolButton::clicked, cal, &QCalendarWidget::showNextMonth);
    QObject::connect(typed, &QLineEdit::textEdited, dlg, [=](const QString& text) {
        const std::optional<QDate> d = typed_dates::parse(text, dateFormat);
        // Text that does not parse yet, or falls outside the range, leaves the calendar where it
        // is. The typing itself is never changed.
        if (!d || *d < first || *d > last)
            return;
        *typing = true;
        cal->setSelectedDate(*d);
        cal->setCurrentPage(d->year(), d->month());
        *typing = false;
    });
    // Fills the month, year and typed text for the initial date before the dialog opens.
    showPage(cal->selectedDate());

    QObject::connect(box, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    QObject::connect(cal, &QCalendarWidget::activated, dlg, &QDialog::accept);
    // Return in the typed field takes the calendar's selection: the last typed date that parsed
    // within the range, or the initial date.
    QObject::connect(typed, &QLineEdit::returnPressed, dlg, &QDialog::accept);
    // The calendar is read after the await only if it still exists. When the dialog was deleted
    // while open, the result is Rejected in any case.
    QPointer<QCalendarWidget> calendar = cal;
    typed->setFocus();
    typed->selectAll();
    const int result = co_await runDialog(dlg);
    if (result != QDialog::Accepted || !calendar)
        co_return std::nullopt;
    co_return calendar->selectedDate();
}

// Each call is recorded before it is answered, so requests grows even when the queue is empty. An
// empty queue answers as a cancel.
QCoro::Task<std::optional<QDate>> ScriptedDatePicker::pick(QWidget*, QDate initial, QDate first, QDate last,
                                                           QString dateFormat)
{
    requests.push_back({initial, first, last, dateFormat});
    if (answers.empty())
        co_return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    co_return a;
}
