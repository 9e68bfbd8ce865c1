/*
 * Builds each register test on a live ledger: the constructor switches the scope to actual mode
 * and sets the period before taking its database, the add helpers insert heads, regions, donors
 * and vouchers through db->runSync, and voucher, donor and count read them back. open creates a
 * screen, keeps it in opened and waits for its first loaded signal; waitForLoad and clickAction
 * then drive later loads and the table's action icons. The destructor deletes each screen still
 * alive.
 */
#pragma once

#include "support/test_support.h"

#include "database/app_database.h"
#include "database/rows.h"
#include "providers/app_scope.h"
#include "screens/registers_table.h"
#include "screens/screen_factory.h"
#include "widgets/page_navigator.h"
#include "widgets/snack_bar.h"

#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <gtest/gtest.h>
#include <optional>

// A real ledger in a temporary documents folder (Actual mode), a page stack, and helpers to fill
// the ledger and to drive a register table with the mouse.
class RegistersFixture : public ::testing::Test {
protected:
    // navigator is declared after stack, so stack is already built when its address is passed.
    RegistersFixture()
        : navigator(&stack)
    {
        ts.scope->setMode(DbMode::actual);
        ts.scope->globalSettings().updatePeriod(QDate(2026, 4, 1).startOfDay(), QDate(2027, 3, 31).startOfDay());
        db = ts.scope->database();
    }

    // A QPointer turns null when its widget is destroyed elsewhere, and deleting null does
    // nothing, so each screen is freed at most once, and before the members it uses.
    ~RegistersFixture() override
    {
        for (const QPointer<QWidget>& w : opened)
            delete w.data();
    }

    ScreenContext context() { return ScreenContext{*ts.scope, navigator}; }

    void addHead(const QString& id, const QString& name, const QString& category)
    {
        db->runSync([=](Sql& sql) { sql.insert(AccountHeadsCompanion::insert(id, name, category)); });
    }
    void addRegion(const QString& id, const QString& name, const QString& code)
    {
        db->runSync([=](Sql& sql) { sql.insert(RegionsCompanion::insert(id, name, code)); });
    }
    void addDonor(const QString& id, qint64 code, const QString& name, std::optional<QString> family = std::nullopt,
                  std::optional<QString> phone = std::nullopt, std::optional<QString> region = std::nullopt)
    {
        DonorsCompanion c = DonorsCompanion::insert(id, code, name);
        c.donorFamilyName = NullableSlot<QString>(std::in_place, family);
        c.phoneNumber = NullableSlot<QString>(std::in_place, phone);
        c.regionCode = NullableSlot<QString>(std::in_place, region);
        db->runSync([=](Sql& sql) { sql.insert(c); });
    }
    struct Voucher {
        QString id;
        QString headId;
        double amount = 0;
        QString date;
        QString voucherNo;
        std::optional<QString> memberId;
        std::optional<QString> description;
        std::optional<QString> remarks;
        std::optional<qint64> ref;
    };
    void addVoucher(const Voucher& v)
    {
        TransactionsCompanion c = TransactionsCompanion::insert(v.id, v.headId, v.amount, v.date, v.voucherNo);
        c.memberId = NullableSlot<QString>(std::in_place, v.memberId);
        c.description = NullableSlot<QString>(std::in_place, v.description);
        c.remarks = NullableSlot<QString>(std::in_place, v.remarks);
        c.preDigitizationRef = NullableSlot<qint64>(std::in_place, v.ref);
        db->runSync([=](Sql& sql) { sql.insert(c); });
    }
    // A voucher whose head or donor is gone (as an old file or an import can leave one).
    void addDanglingVoucher(const Voucher& v)
    {
        // SQLite enforces references only while foreign_keys is on, so it is switched off to let
        // the voucher name a missing head or donor, and back on so later inserts are checked
        // again.
        db->runSync([](Sql& sql) { sql.exec(QStringLiteral("PRAGMA foreign_keys = OFF")); });
        addVoucher(v);
        db->runSync([](Sql& sql) { sql.exec(QStringLiteral("PRAGMA foreign_keys = ON")); });
    }
    std::optional<Transaction> voucher(const QString& id)
    {
        return db->runSync([=](Sql& sql) { return sql.selectOne<Transaction>(QStringLiteral("WHERE id = ?"), {id}); });
    }
    std::optional<Donor> donor(const QString& id)
    {
        return db->runSync([=](Sql& sql) { return sql.selectOne<Donor>(QStringLiteral("WHERE id = ?"), {id}); });
    }
    qint64 count(const char* table)
    {
        return db->runSync([=](Sql& sql) {
            // COUNT(*) always returns one row, so the result is dereferenced without a check; the
            // table name goes into the text because names cannot be bound as parameters.
            return *sql.scalarInt(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
        });
    }

    // Shows the screen and waits for its first load.
    template <class Screen>
    Screen* open()
    {
        auto* screen = new Screen(context());
        opened.push_back(screen);
        // The spy exists before show, so a load that finishes during show is still caught.
        QSignalSpy spy(screen, &Screen::loaded);
        screen->resize(1400, 800);
        screen->show();
        // A timeout records a failure but still returns the screen.
        EXPECT_TRUE(spy.wait(5000));
        return screen;
    }

    // Waits for the next load of `screen` triggered by `action`.
    template <class Screen, class F>
    static void waitForLoad(Screen* screen, F action)
    {
        QSignalSpy spy(screen, &Screen::loaded);
        action();
        // The count check covers a load emitted inside action itself, which wait would miss and
        // then time out.
        EXPECT_TRUE(spy.count() > 0 || spy.wait(5000));
    }

    // Clicks action icon `i` of `n` in a table cell, as the user would.
    static void clickAction(QTableView* view, int row, int column, int i = 0, int n = 1)
    {
        const QModelIndex index = view->model()->index(row, column);
        // Scrolled into view first, so visualRect gives a rectangle inside the viewport, where the
        // click is sent; actionRect picks icon i of the n laid out in the cell.
        view->scrollTo(index);
        const QRect cell = view->visualRect(index);
        const QPoint at = register_table::Delegate::actionRect(cell, n, i).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    }

    static QString cell(QTableView* view, int row, int column, int role = Qt::DisplayRole)
    {
        return view->model()->index(row, column).data(role).toString();
    }

    std::vector<SnackBarHost::Message> snacks(QWidget* screen)
    {
        return SnackBarHost::forWidget(screen)->history();
    }

    // Members are destroyed in reverse order, so db, the navigator and the stack go before the
    // scope, after the destructor has freed the screens.
    testing_support::TestScope ts;
    QStackedWidget stack;
    PageNavigator navigator;
    std::shared_ptr<AppDatabase> db;
    std::vector<QPointer<QWidget>> opened;
};
