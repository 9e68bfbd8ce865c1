// Typed dates as a treasurer types them, and the calendar that offers month and year.
#include "platform/clock.h"
#include "support/test_support.h"
#include "widgets/date_field.h"
#include "widgets/date_picker.h"
#include "widgets/field_marks.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The forms every date field reads, for each date format the organisation may choose.
TEST(TypedDates, TheAcceptedFormsInEveryOrganisationFormat)
{
    struct Case {
        const char* format;
        const char* typed;
        QDate expected; // invalid: not a date
    };
    const Case cases[] = {
        {"dd/MM/yyyy", "05/04/2026", QDate(2026, 4, 5)},
        {"dd/MM/yyyy", "5/4/2026", QDate(2026, 4, 5)},
        {"dd/MM/yyyy", " 05-Apr-2026 ", QDate(2026, 4, 5)},
        {"dd/MM/yyyy", "05-apr-2026", QDate(2026, 4, 5)},
        {"dd/MM/yyyy", "2026-04-05", QDate(2026, 4, 5)},
        // The organisation's own order comes first where two forms could read a text.
        {"MM/dd/yyyy", "05/04/2026", QDate(2026, 5, 4)},
        {"MM/dd/yyyy", "13/04/2026", QDate(2026, 4, 13)},
        {"dd-MMM-yyyy", "05-Apr-2026", QDate(2026, 4, 5)},
        {"yyyy-MM-dd", "31/12/2025", QDate(2025, 12, 31)},
        // Not real dates, and not dates at all.
        {"dd/MM/yyyy", "31-Feb-2026", QDate()},
        {"dd/MM/yyyy", "30/02/2026", QDate()},
        {"dd/MM/yyyy", "2026-13-01", QDate()},
        {"dd/MM/yyyy", "05/04/26", QDate()},
        {"dd/MM/yyyy", "yesterday", QDate()},
        {"dd/MM/yyyy", "", QDate()},
    };
    for (const Case& c : cases) {
        const auto read = typed_dates::parse(QString::fromUtf8(c.typed), QString::fromUtf8(c.format));
        EXPECT_EQ(read.value_or(QDate()), c.expected) << c.format << " " << c.typed;
    }
    EXPECT_EQ(typed_dates::formsText(QStringLiteral("dd/MM/yyyy")),
              QStringLiteral("dd/MM/yyyy, d/M/yyyy, dd-MMM-yyyy or yyyy-MM-dd"));
    EXPECT_EQ(typed_dates::formsText(QStringLiteral("MM/dd/yyyy")),
              QStringLiteral("MM/dd/yyyy, dd/MM/yyyy, d/M/yyyy, dd-MMM-yyyy or yyyy-MM-dd"));
}

// A real date is shown again in the organisation's format when the field is left; anything else
// stays exactly as typed, marked, with a message naming the forms.
TEST(DateFieldTest, ATypedTextIsNeverReplacedByAnotherDate)
{
    QWidget window;
    auto* field = new DateField(QStringLiteral("dd-MMM-yyyy"), &window);
    auto* other = new QLineEdit(&window);
    field->move(0, 0);
    other->move(0, 40);
    window.show();
    field->setDate(QDate(2026, 4, 5));
    EXPECT_EQ(field->text(), QStringLiteral("05-Apr-2026"));
    EXPECT_EQ(field->isoText(), QStringLiteral("2026-04-05"));

    struct Case {
        QString typed, shown;
        bool marked;
        QString problem;
    };
    const std::vector<Case> cases = {
        {"5/4/2026", "05-Apr-2026", false, {}},
        {"2026-04-06", "06-Apr-2026", false, {}},
        {"31-Feb-2026", "31-Feb-2026", true,
         "Date \"31-Feb-2026\" is not a real date. Please enter it as dd-MMM-yyyy, dd/MM/yyyy, "
         "d/M/yyyy or yyyy-MM-dd."},
        {"1999-12-31", "1999-12-31", true, "Date must lie between 01-Jan-2000 and 01-Jan-2100."},
        {"", "", true, "Please enter the date as dd-MMM-yyyy, dd/MM/yyyy, d/M/yyyy or yyyy-MM-dd."},
    };
    for (const Case& c : cases) {
        field->setFocus();
        field->setText(c.typed);
        field->commit();
        EXPECT_EQ(field->text(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(field_marks::isMarked(field), c.marked) << c.typed.toStdString();
        EXPECT_EQ(field->problem().value_or(QString()), c.problem) << c.typed.toStdString();
        EXPECT_EQ(field->date().has_value(), !c.marked);
    }
    // Typing again takes the mark away.
    field->setText(QStringLiteral("01/05/2026"));
    EXPECT_FALSE(field_marks::isMarked(field));
    // A new format shows a date already read in it.
    field->commit();
    field->setDateFormat(QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(field->text(), QStringLiteral("01/05/2026"));
}

// The calendar's typed date follows the organisation's format; month and year lists reach 1978
// in a few keys; and OK takes the date shown.
TEST(DatePickerTest, TypedDateMonthAndYear)
{
    QWidget parent;
    parent.show();
    std::optional<QDate> picked;
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        CalendarDatePicker calendar;
        picked = co_await calendar.pick(&parent, QDate(2026, 4, 15), QDate(1900, 1, 1),
                                        QDate(2026, 4, 15), QStringLiteral("dd/MM/yyyy"));
        done = true;
    };
    run();
    QDialog* dlg = waitForDialog("datePickerDialog");
    ASSERT_NE(dlg, nullptr);
    auto* typed = dlg->findChild<QLineEdit*>(QStringLiteral("pickerDateInput"));
    auto* month = dlg->findChild<QComboBox*>(QStringLiteral("pickerMonth"));
    auto* year = dlg->findChild<QSpinBox*>(QStringLiteral("pickerYear"));
    auto* calendar = dlg->findChild<QCalendarWidget*>(QStringLiteral("pickerCalendar"));
    ASSERT_TRUE(typed && month && year && calendar);
    EXPECT_EQ(typed->text(), QStringLiteral("15/04/2026"));
    EXPECT_EQ(month->currentText(), QStringLiteral("April"));
    EXPECT_EQ(year->value(), 2026);
    EXPECT_FALSE(calendar->isDateEditEnabled());

    year->setValue(1978);
    month->setCurrentIndex(7);
    emit month->activated(7);
    EXPECT_EQ(calendar->selectedDate(), QDate(1978, 8, 15));
    EXPECT_EQ(typed->text(), QStringLiteral("15/08/1978"));

    // A date typed in the organisation's order moves the calendar and stays as typed.
    typed->selectAll();
    QTest::keyClicks(typed, QStringLiteral("03/02/1978"));
    EXPECT_EQ(calendar->selectedDate(), QDate(1978, 2, 3));
    EXPECT_EQ(typed->text(), QStringLiteral("03/02/1978"));
    EXPECT_EQ(month->currentText(), QStringLiteral("February"));
    dlg->accept();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(picked, QDate(1978, 2, 3));
}

} // namespace
