#pragma once

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <deque>
#include <optional>

class QWidget;

// The date picker seam: the desktop shows a calendar dialog; tests script the answers.
class DatePicker {
public:
    virtual ~DatePicker() = default;
    // The picked date, or nullopt when the user cancels. `dateFormat` is the organisation's
    // pattern, in which the picker shows and reads a typed date.
    virtual QCoro::Task<std::optional<QDate>> pick(QWidget* parent, QDate initial, QDate first,
                                                   QDate last,
                                                   QString dateFormat = QStringLiteral("dd/MM/yyyy")) = 0;

    static DatePicker& current();
    static void setCurrent(DatePicker* picker); // nullptr = the calendar dialog

    // The range every picker in the program offers.
    static QDate firstDate() { return QDate(2000, 1, 1); }
    static QDate lastDate() { return QDate(2100, 1, 1); }
};

// A calendar in a dialog: a typed date in the organisation's format, a month list and a year box
// to get far in a few keys, the calendar itself, then "Cancel" and "OK".
class CalendarDatePicker : public DatePicker {
public:
    QCoro::Task<std::optional<QDate>> pick(QWidget* parent, QDate initial, QDate first, QDate last,
                                           QString dateFormat = QStringLiteral("dd/MM/yyyy")) override;
};

// Answers from a queue (nullopt = cancel) and records what it was asked.
class ScriptedDatePicker : public DatePicker {
public:
    struct Request {
        QDate initial, first, last;
        QString dateFormat;
    };
    QCoro::Task<std::optional<QDate>> pick(QWidget* parent, QDate initial, QDate first, QDate last,
                                           QString dateFormat = QStringLiteral("dd/MM/yyyy")) override;
    std::deque<std::optional<QDate>> answers;
    std::vector<Request> requests;
};
