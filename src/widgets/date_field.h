#pragma once

#include <QCoroTask>
#include <QDate>
#include <QLineEdit>
#include <optional>

// How a typed date is read everywhere: the organisation's own pattern first, then dd/MM/yyyy,
// d/M/yyyy, dd-MMM-yyyy (English month names, any letter case) and yyyy-MM-dd.
namespace typed_dates {
QStringList patterns(const QString& dateFormat);
std::optional<QDate> parse(const QString& text, const QString& dateFormat);
// "dd/MM/yyyy, d/M/yyyy, dd-MMM-yyyy or yyyy-MM-dd": the forms, for a message.
QString formsText(const QString& dateFormat);
// The date in the organisation's pattern (yyyy-MM-dd when the pattern cannot be applied).
QString show(const QDate& date, const QString& dateFormat);
} // namespace typed_dates

// A date that can be typed or picked. It shows its date in the organisation's format and reads
// any of the typed forms above; leaving the field writes a date it read in that format again. A
// text that is no date is never replaced: it stays as typed, the field is marked, and problem()
// says what is wrong until it is corrected. The calendar icon, F4 or Alt+Down open the picker.
class DateField : public QLineEdit {
    Q_OBJECT
public:
    DateField(const QString& dateFormat, QWidget* parent = nullptr);

    void setDateFormat(const QString& dateFormat);
    QString dateFormat() const { return m_format; }
    // The dates the field takes and the picker offers (both ends included).
    void setRange(QDate first, QDate last);
    // Whether an empty field is allowed (an optional date); otherwise empty is a problem.
    void setOptional(bool optional) { m_optional = optional; }
    // The picker offers no date before `first` (none: the range's), while a typed one is still
    // read, so that whoever refuses it can say why (the books closed up to a date).
    void setPickerFirst(QDate first) { m_pickerFirst = first; }
    // Where the picker starts when the field holds no date (today when not set).
    void setPickerStart(QDate start) { m_pickerStart = start; }
    // Whether the picker starts at `pickerStart` even when the field holds a date.
    void setPickerAlwaysAtStart(bool always) { m_alwaysAtStart = always; }

    void setDate(const std::optional<QDate>& date);
    // The typed date, when the text is one within the range.
    std::optional<QDate> date() const;
    // The date as the books store it (yyyy-MM-dd), or empty.
    QString isoText() const;
    // Why the text cannot be taken, naming the forms accepted; nullopt when it can.
    std::optional<QString> problem(const QString& label = QStringLiteral("Date")) const;
    // Reads the text as leaving the field does: a date is shown again in the organisation's
    // format, anything else is marked. Returns whether the text can be taken.
    bool commit();

    QCoro::Task<> pick();

signals:
    // A date was picked in the calendar.
    void picked(QDate date);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_format;
    QDate m_first{2000, 1, 1};
    QDate m_last{2100, 1, 1};
    bool m_optional = false;
    bool m_alwaysAtStart = false;
    bool m_picking = false;
    QDate m_pickerStart;
    QDate m_pickerFirst;
};
