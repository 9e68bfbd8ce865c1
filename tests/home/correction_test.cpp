// Correction by re-entry: a voucher opened in the entry form from a home row or the browser,
// saved over itself (it keeps its id), logged "Voucher corrected"; Cancel leaves it as it was.

#include "books/queries.h"
#include "database/edit_log.h"
#include "home_fixture.h"
#include "widgets/snack_bar.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using testing_support::clickButton;
using testing_support::waitUntil;

namespace {

double amountOf(AppDatabase& db, const QString& id)
{
    const auto found =
        db.runSync([id](Sql& sql) { return books::queries::voucherWithDonor(sql, id); });
    return found ? found->voucher.amount : -1;
}

} // namespace

TEST_F(HomeFixture, DoubleClickOnAHomeRowCorrectsTheVoucherInTheForm)
{
    const QString h = head(QStringLiteral("Donation"));
    const QString d = donor(12, QStringLiteral("Mathew"));
    const QString v = voucher(h, 1500, QStringLiteral("2025-06-10"), QStringLiteral("V7"),
                              QStringLiteral("Gift"), d);
    // The home list does not hold how a voucher was paid; the form shows and keeps it all the same.
    db->runSync([v](Sql& sql) {
        sql.exec(QStringLiteral("UPDATE transactions SET payment_mode = 'Cheque', "
                                "reference_no = '004512' WHERE id = ?"),
                 {v});
    });
    open();
    auto* view = dash->findChild<QAbstractItemView*>(QStringLiteral("voucherTableView"));
    ASSERT_TRUE(view);
    const QRect cell = view->visualRect(view->model()->index(0, 1));
    // A double-click as the window system sends it: a click, then the second press as a double.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());

    auto* bar = dash->findChild<QLabel*>(QStringLiteral("correctingText"));
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
    EXPECT_EQ(bar->text(), QStringLiteral("Correcting voucher V7 of %1")
                               .arg(scope().settings().formatDate(QStringLiteral("2025-06-10"))));
    auto* amount = dash->findChild<QLineEdit*>(QStringLiteral("amountInput"));
    EXPECT_EQ(amount->text(), QStringLiteral("1500.00"));
    EXPECT_EQ(dash->findChild<QLineEdit*>(QStringLiteral("donorCodeInput"))->text(),
              QStringLiteral("12"));

    EXPECT_EQ(dash->findChild<QComboBox*>(QStringLiteral("modeInput"))->currentText(),
              QStringLiteral("Cheque"));
    EXPECT_EQ(dash->findChild<QLineEdit*>(QStringLiteral("referenceInput"))->text(),
              QStringLiteral("004512"));

    amount->setText(QStringLiteral("1,750"));
    clickButton(dash, "saveButton");
    ASSERT_TRUE(waitUntil([&] { return amountOf(*db, v) == 1750; }));
    const auto kept =
        db->runSync([v](Sql& sql) { return books::queries::voucherWithDonor(sql, v); });
    EXPECT_EQ(kept->voucher.paymentMode, QStringLiteral("Cheque"));
    EXPECT_EQ(kept->voucher.referenceNo, QStringLiteral("004512"));
    EXPECT_TRUE(waitUntil([&] { return !bar->isVisible(); }));
    const edit_log::Entry last =
        db->runSync([](Sql& sql) { return edit_log::read(sql, {}, 1).front(); });
    EXPECT_EQ(last.operation, QStringLiteral("Voucher corrected"));
    EXPECT_EQ(last.recordId, v);
    EXPECT_EQ(last.source, QStringLiteral("the entry form"));
    const qint64 vouchers =
        db->runSync([](Sql& sql) {
              return sql.scalarInt(QStringLiteral("SELECT count(*) FROM transactions"));
          }).value_or(0);
    EXPECT_EQ(vouchers, 1);
}

TEST_F(HomeFixture, CorrectionAskedFromTheBrowserAndCancelled)
{
    const QString h = head(QStringLiteral("Donation"));
    const QString v = voucher(h, 300, QStringLiteral("2025-07-01"), QStringLiteral("B2"));
    open();
    scope().requestCorrection(v);
    auto* bar = dash->findChild<QLabel*>(QStringLiteral("correctingText"));
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
    auto* amount = dash->findChild<QLineEdit*>(QStringLiteral("amountInput"));
    EXPECT_EQ(amount->text(), QStringLiteral("300.00"));
    amount->setText(QStringLiteral("999"));
    clickButton(dash, "cancelCorrectingButton");
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(amount->text().isEmpty());
    EXPECT_EQ(amountOf(*db, v), 300);
}

// An import may bring a voucher number or a reference longer than the form lets a person type.
// Correcting such a voucher shows the text whole; saving says which field is too long and writes
// nothing, instead of cutting the text short unseen. Once shortened, it saves.
TEST_F(HomeFixture, CorrectionShowsAnOverlongImportedTextWholeAndSaysItIsTooLong)
{
    const QString h = head(QStringLiteral("Donation"));
    const QString v = voucher(h, 500, QStringLiteral("2025-06-10"), QStringLiteral("V9"));
    const QString longNo = QStringLiteral("N").repeated(120);
    const QString longRef = QStringLiteral("UTR").repeated(15);
    db->runSync([&](Sql& sql) {
        sql.exec(QStringLiteral("UPDATE transactions SET voucher_no = ?, reference_no = ? "
                                "WHERE id = ?"),
                 {longNo, longRef, v});
    });
    open();
    scope().requestCorrection(v);
    auto* bar = dash->findChild<QLabel*>(QStringLiteral("correctingText"));
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
    auto* voucherNo = dash->findChild<QLineEdit*>(QStringLiteral("voucherInput"));
    auto* reference = dash->findChild<QLineEdit*>(QStringLiteral("referenceInput"));
    EXPECT_EQ(voucherNo->text(), longNo);
    EXPECT_EQ(reference->text(), longRef);

    const struct {
        QLineEdit* field;
        QString shorter, message;
    } steps[] = {
        {voucherNo, QStringLiteral("V9"),
         QStringLiteral("Receipt / Voucher No is too long: at most 100 characters.")},
        {reference, QStringLiteral("UTR123"),
         QStringLiteral("Cheque / Reference No is too long: at most 40 characters.")},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.message.toStdString());
        const size_t before = SnackBarHost::forWidget(dash)->history().size();
        clickButton(dash, "saveButton");
        const auto& history = SnackBarHost::forWidget(dash)->history();
        ASSERT_EQ(history.size(), before + 1);
        EXPECT_EQ(history.back().text, step.message);
        EXPECT_EQ(amountOf(*db, v), 500);
        step.field->setText(step.shorter);
    }
    auto* amount = dash->findChild<QLineEdit*>(QStringLiteral("amountInput"));
    amount->setText(QStringLiteral("600"));
    clickButton(dash, "saveButton");
    ASSERT_TRUE(waitUntil([&] { return amountOf(*db, v) == 600; }));
    EXPECT_TRUE(waitUntil([&] { return !bar->isVisible(); }));
    // A new voucher is held to the form's limits again.
    EXPECT_EQ(voucherNo->maxLength(), 100);
    EXPECT_EQ(reference->maxLength(), 40);
}
