#include "widgets/date_picker.h"

#include <QCalendarWidget>
#include <QCoroSignal>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QVBoxLayout>

namespace {
CalendarDatePicker g_calendar;
DatePicker* g_current = nullptr;
} // namespace

DatePicker& DatePicker::current() { return g_current ? *g_current : g_calendar; }

void DatePicker::setCurrent(DatePicker* picker) { g_current = picker; }

QCoro::Task<std::optional<QDate>> CalendarDatePicker::pick(QWidget* parent, QDate initial, QDate first, QDate last)
{
    QPointer<QDialog> dlg = new QDialog(parent);
    dlg->setObjectName(QStringLiteral("datePickerDialog"));
    dlg->setWindowTitle(QStringLiteral("Select date"));
    auto* col = new QVBoxLayout(dlg);
    auto* cal = new QCalendarWidget(dlg);
    cal->setMinimumDate(first);
    cal->setMaximumDate(last);
    cal->setSelectedDate(initial);
    cal->setGridVisible(true);
    col->addWidget(cal);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Ok, dlg);
    col->addWidget(box);
    QObject::connect(box, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    QObject::connect(cal, &QCalendarWidget::activated, dlg, &QDialog::accept);
    QPointer<QCalendarWidget> calendar = cal;
    dlg->open();
    // Deleted only after the answer arrives: qCoro delivers it queued, to the dialog.
    auto finished = qCoro(dlg.data(), &QDialog::finished);
    const std::optional<int> result = co_await finished;
    std::optional<QDate> picked;
    if (result == QDialog::Accepted && calendar)
        picked = calendar->selectedDate();
    if (dlg)
        dlg->deleteLater();
    co_return picked;
}

QCoro::Task<std::optional<QDate>> ScriptedDatePicker::pick(QWidget*, QDate initial, QDate first, QDate last)
{
    requests.push_back({initial, first, last});
    if (answers.empty())
        co_return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    co_return a;
}
