#pragma once

#include <QCoroTask>
#include <QDate>
#include <deque>
#include <optional>

class QWidget;

// The date picker seam: the desktop shows a calendar dialog; tests script the answers.
class DatePicker {
public:
    virtual ~DatePicker() = default;
    // The picked date, or nullopt when the user cancels.
    virtual QCoro::Task<std::optional<QDate>> pick(QWidget* parent, QDate initial, QDate first, QDate last) = 0;

    static DatePicker& current();
    static void setCurrent(DatePicker* picker); // nullptr = the calendar dialog

    // The range every picker in the program offers.
    static QDate firstDate() { return QDate(2000, 1, 1); }
    static QDate lastDate() { return QDate(2100, 1, 1); }
};

// A calendar in a dialog, with "Cancel" and "OK".
class CalendarDatePicker : public DatePicker {
public:
    QCoro::Task<std::optional<QDate>> pick(QWidget* parent, QDate initial, QDate first, QDate last) override;
};

// Answers from a queue (nullopt = cancel) and records what it was asked.
class ScriptedDatePicker : public DatePicker {
public:
    struct Request {
        QDate initial, first, last;
    };
    QCoro::Task<std::optional<QDate>> pick(QWidget* parent, QDate initial, QDate first, QDate last) override;
    std::deque<std::optional<QDate>> answers;
    std::vector<Request> requests;
};
