#pragma once

#include "database/app_database.h"
#include "providers/app_scope.h"
#include "screens/dashboard_screen.h"
#include "support/test_support.h"
#include "widgets/date_picker.h"
#include "widgets/page_navigator.h"

#include <QSignalSpy>
#include <QStackedWidget>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// A scripted date picker in use for the life of this object.
struct ScriptedPickerInUse {
    ScriptedPickerInUse() { DatePicker::setCurrent(&picker); }
    ~ScriptedPickerInUse() { DatePicker::setCurrent(nullptr); }
    ScriptedDatePicker picker;
};

// A home screen over a real file database (Actual mode in a temporary documents folder) with the
// accounting period 2025-04-01 .. 2026-03-31.
class HomeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        scope().setMode(DbMode::actual);
        setPeriod(QDate(2025, 4, 1), QDate(2026, 3, 31));
        db = scope().database();
    }

    void TearDown() override
    {
        stack.reset();
        db.reset();
    }

    AppScope& scope() { return *ts.scope; }

    void setPeriod(QDate start, QDate end)
    {
        scope().globalSettings().updatePeriod(start.startOfDay(), end.startOfDay());
    }

    // Shows the home screen at this window width and waits for its first reload.
    void open(int width = 1000)
    {
        stack = std::make_unique<QStackedWidget>();
        navigator = new PageNavigator(stack.get(), stack.get());
        dash = new DashboardScreen(scope(), *navigator, stack.get());
        stack->addWidget(dash);
        stack->resize(width, 800);
        QSignalSpy spy(dash, &DashboardScreen::reloaded);
        stack->show();
        EXPECT_TRUE(spy.count() > 0 || spy.wait(5000));
    }

    // Starts a reload and waits until it is shown.
    void reload()
    {
        QSignalSpy spy(dash, &DashboardScreen::reloaded);
        dash->refreshDatabaseState();
        EXPECT_TRUE(spy.count() > 0 || spy.wait(5000));
    }

    QString head(const QString& name, const QString& category = QStringLiteral("Income"))
    {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        db->runSync(
            [=](Sql& sql) { sql.insert(AccountHeadsCompanion::insert(id, name, category)); });
        return id;
    }

    QString donor(qint64 code, const QString& name, std::optional<QString> family = std::nullopt)
    {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        DonorsCompanion c = DonorsCompanion::insert(id, code, name);
        c.donorFamilyName = NullableSlot<QString>(std::in_place, family);
        db->runSync([=](Sql& sql) { sql.insert(c); });
        return id;
    }

    // Foreign keys are enforced, so a voucher of a missing head is written with them off.
    QString voucher(const QString& headId, double amount, const QString& date,
                    const QString& voucherNo = QStringLiteral("V"),
                    std::optional<QString> description = std::nullopt,
                    std::optional<QString> memberId = std::nullopt, bool unchecked = false)
    {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        TransactionsCompanion c =
            TransactionsCompanion::insert(id, headId, amount, date, voucherNo);
        c.description = NullableSlot<QString>(std::in_place, description);
        c.memberId = NullableSlot<QString>(std::in_place, memberId);
        db->runSync([=](Sql& sql) {
            if (unchecked)
                sql.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
            sql.insert(c);
            if (unchecked)
                sql.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        });
        return id;
    }

    testing_support::TestScope ts;
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<QStackedWidget> stack;
    PageNavigator* navigator = nullptr;
    DashboardScreen* dash = nullptr;
};
