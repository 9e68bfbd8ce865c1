#include "screens/dashboard_screen.h"

#include "books/books.h"
#include "books/queries.h"
#include "books/reads.h"
#include "providers/app_scope.h"
#include "services/book_reads.h"
#include "screens/about_dialog.h"
#include "screens/data_management_screen.h"
#include "screens/db_mode_bar.h"
#include "screens/home_balance_bar.h"
#include "screens/home_entry_form.h"
#include "screens/home_period_bar.h"
#include "screens/home_voucher_table.h"
#include "screens/screen_factory.h"
#include "screens/voucher_actions.h"
#include "services/period_ledger.h"
#include "services/period_totals.h"
#include "services/shared_ledger.h"
#include "widgets/app_bar.h"
#include "widgets/page_navigator.h"
#include "widgets/row_menu.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QCoroFuture>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

DashboardScreen::DashboardScreen(AppScope& scope, PageNavigator& navigator, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_navigator(navigator)
    , m_ledger(std::make_shared<const PeriodLedger>())
{
    setObjectName(QStringLiteral("dashboardScreen"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_appBar = new AppBar(scope.settings().orgName, false, this);
    m_shared = new SharedLedger(this);
    ScreenContext ctx{scope, navigator, m_shared};
    connect(m_appBar->addTextAction(QStringLiteral("Home"), QStringLiteral("navHome")),
            &QPushButton::clicked, this, [this] { refreshDatabaseState(); });
    connect(m_appBar->addTextAction(QStringLiteral("Data"), QStringLiteral("navData")),
            &QPushButton::clicked, this,
            [this, ctx] { openFromAppBar(new DataManagementScreen(ctx)); });
    connect(m_appBar->addTextAction(QStringLiteral("Reports"), QStringLiteral("navReports")),
            &QPushButton::clicked, this, [this, ctx] { openFromAppBar(createReportsScreen(ctx)); });
    connect(m_appBar->addTextAction(QStringLiteral("History"), QStringLiteral("navHistory")),
            &QPushButton::clicked, this, [this, ctx] { openFromAppBar(createHistoryScreen(ctx)); });
    connect(m_appBar->addTextAction(QStringLiteral("Settings"), QStringLiteral("navSettings")),
            &QPushButton::clicked, this,
            [this, ctx] { openFromAppBar(createSettingsScreen(ctx)); });
    connect(m_appBar->addTextAction(QStringLiteral("Global Settings"),
                                    QStringLiteral("navGlobalSettings")),
            &QPushButton::clicked, this,
            [this, ctx] { openFromAppBar(createGlobalSettingsScreen(ctx)); });
    auto* about = m_appBar->addTextAction(QStringLiteral("About"), QStringLiteral("navAbout"));
    about->setToolTip(QStringLiteral("About Quenvale: version, licence and where the books are kept"));
    connect(about, &QPushButton::clicked, this, [this] { showAboutDialog(this, m_scope); });
    col->addWidget(m_appBar);

    auto* bodyWidget = new QWidget(this);
    m_body = new QVBoxLayout(bodyWidget);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    col->addWidget(bodyWidget, 1);

    m_modeBar = new DbModeBar(scope, bodyWidget);
    m_body->addWidget(m_modeBar);
    connect(m_modeBar, &DbModeBar::switched, this, [this] { refreshDatabaseState(); });
    m_periodBar = new AccountingPeriodBar(
        scope.settings(),
        [this](QDateTime start, QDateTime end) { return onPeriodChanged(start, end); }, bodyWidget);
    m_body->addWidget(m_periodBar);
    m_balanceBar = new BalanceBar(bodyWidget);
    m_body->addWidget(m_balanceBar);

    m_scroll = new QScrollArea(bodyWidget);
    m_scroll->setObjectName(QStringLiteral("homeScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scrolling frame is no stop of its own for the keyboard; its fields are.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto* scrollContent = new QWidget;
    m_scrollBody = new QVBoxLayout(scrollContent);
    m_scrollBody->setContentsMargins(16, 16, 16, 16);
    m_scrollBody->setSpacing(24);
    m_form = new HomeEntryForm(
        scope, navigator, [this] { return refreshDatabaseState(); }, scrollContent);
    m_scrollBody->addWidget(m_form);
    m_table = new VoucherTable(theme::primary, scrollContent);
    m_scrollBody->addWidget(m_table);
    // A right-click on a voucher offers to correct or delete it, as the browser does.
    m_rowMenu = new RowMenu(m_table->view());
    const auto voucherAt = [this](int row) { return m_ledger->view(size_t(row)); };
    const auto reload = [this] { return refreshDatabaseState(); };
    m_rowMenu->add({QStringLiteral("Edit…"), QStringLiteral("editRowAction"),
                    [this, voucherAt, reload](int row) {
                        voucher_actions::edit(this, m_scope, voucherAt(row),
                                              books::Source::homeList(), reload);
                    },
                    {}});
    m_rowMenu->add({QStringLiteral("Delete…"), QStringLiteral("deleteRowAction"),
                    [this, voucherAt, reload](int row) {
                        voucher_actions::remove(this, m_scope, voucherAt(row).tx,
                                                books::Source::homeList(), reload);
                    },
                    {}});
    // Correction by re-entry: the voucher's values in the entry form, saved over it. They are read
    // as stored: the list's rows leave out how it was paid, and the form writes every field back.
    const auto correctAt = [this, voucherAt](int row) { correctVoucher(voucherAt(row).tx.id); };
    m_rowMenu->add({QStringLiteral("Correct…"), QStringLiteral("correctRowAction"), correctAt, {}});
    m_rowMenu->add({QStringLiteral("Receipt"), QStringLiteral("receiptRowAction"),
                    [this, voucherAt](int row) {
                        voucher_actions::receipt(this, m_scope, voucherAt(row).tx.id);
                    },
                    {},
                    [voucherAt](int row) { return voucher_actions::whyNoReceipt(voucherAt(row)); }});
    m_rowMenu->add({QStringLiteral("History"), QStringLiteral("historyRowAction"),
                    [this, voucherAt, ctx](int row) {
                        const Transaction tx = voucherAt(row).tx;
                        openFromAppBar(createHistoryScreen(
                            ctx, tx.id,
                            QStringLiteral("voucher %1 of %2")
                                .arg(tx.voucherNo, m_scope.settings().formatDate(tx.transactionDate))));
                    },
                    {}});
    connect(m_table->view(), &QAbstractItemView::doubleClicked, this,
            [correctAt](const QModelIndex& index) {
                if (index.isValid())
                    correctAt(index.row());
            });
    connect(&scope, &AppScope::correctionRequested, this,
            [this](const QString& id) { correctVoucher(id); });
    m_scrollBody->addStretch(1);
    m_scroll->setWidget(scrollContent);
    m_body->addWidget(m_scroll, 1);

    // Ctrl+S saves the voucher from anywhere on the home screen, exactly as "Save" does; a page
    // pushed over the home screen hides it and so turns this off.
    auto* save = new QShortcut(QKeySequence::Save, this);
    save->setContext(Qt::WindowShortcut);
    connect(save, &QShortcut::activated, m_form, [this] { m_form->saveTransactionRecord(); });
    // Ctrl+Shift+S saves and shows the voucher's receipt, as "Save & Receipt" does.
    auto* saveReceipt = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this);
    saveReceipt->setContext(Qt::WindowShortcut);
    connect(saveReceipt, &QShortcut::activated, m_form, [this] { m_form->saveAndReceipt(); });
    connect(m_form, &HomeEntryForm::savedForReceipt, this,
            [this](const QString& id) { voucher_actions::receipt(this, m_scope, id); });
    // Ctrl+M switches between the real and the demo books, as the mode bar does.
    auto* mode = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), this);
    mode->setContext(Qt::WindowShortcut);
    connect(mode, &QShortcut::activated, m_modeBar, [this] { m_modeBar->requestSwitch(); });

    connect(&scope.globalSettings(), &GlobalSettingsNotifier::changed, this,
            &DashboardScreen::applySettings);
    applySettings(scope.settings());

    // A restored copy replaced the books as a whole.
    connect(&scope, &AppScope::booksReplaced, this, [this] {
        m_shared->forget();
        refreshDatabaseState();
    });

    // The first reload runs right after the first frame.
    QTimer::singleShot(0, this, [this] { refreshDatabaseState(); });
}

DashboardScreen::~DashboardScreen() = default;

QString DashboardScreen::formatCurrency(double amount) const
{
    return m_scope.settings().formatCurrency(amount);
}

// Settings changes show at once (name, period, amount format); rows follow at the next reload.
void DashboardScreen::applySettings(const GlobalSettings& settings)
{
    m_appBar->setTitle(settings.orgName);
    m_periodBar->setSettings(settings);
    m_form->setDateFormat(settings.dateFormat);
    m_table->setSettings(settings);
    m_balanceBar->setFigures(m_totals.income, m_totals.expense, m_totals.balance(),
                             [settings](double v) { return settings.formatCurrency(v); });
}

QCoro::Task<> DashboardScreen::openFromAppBar(QWidget* page)
{
    QPointer<DashboardScreen> self(this);
    auto open = m_navigator.push(page);
    co_await open;
    if (self)
        refreshDatabaseState();
}

QCoro::Task<> DashboardScreen::onPeriodChanged(QDateTime start, QDateTime end)
{
    if (savePeriod(this, m_scope.globalSettings(), start, end))
        refreshDatabaseState();
    co_return;
}

QCoro::Task<> DashboardScreen::refreshDatabaseState()
{
    QPointer<DashboardScreen> self(this);
    const quint64 ticket = ++m_reloadsStarted;
    const GlobalSettings settings = m_scope.settings();
    books::Books& books = m_scope.books();
    const quint64 sharedTicket = m_shared->ticket(books);
    reads::PeriodLoad loaded;
    // The entry form's picker keeps to the dates the books are open for; not awaited here, so
    // that a reload holds the books for one read only.
    m_form->readClosedDate();
    try {
        // Bound to a local: GCC 12 destroys a lambda temporary inside a co_await expression twice.
        // The balance bar's sums come from the aggregate, in the same job as the rows they sum.
        auto loading = reads::periodLedger(books, settings);
        loaded = co_await loading;
    } catch (...) {
        // A failed reload keeps what is shown.
        co_return;
    }
    // A reload started later has already been shown: this one is stale.
    if (!self || ticket < m_reloadShown)
        co_return;
    m_reloadShown = ticket;
    // The browser opened next shows these rows without reading them again.
    m_shared->publish(sharedTicket, books, settings.periodStartText(), settings.periodEndText(),
                      loaded.ledger);
    m_totals = loaded.totals;
    showLedger(std::move(loaded.ledger));
}

void DashboardScreen::showLedger(std::shared_ptr<const PeriodLedger> ledger)
{
    std::shared_ptr<const PeriodLedger> previous = std::exchange(m_ledger, std::move(ledger));
    m_form->setHeads(m_ledger->heads);
    m_table->setLedger(m_ledger);
    releaseOffUiThread(std::move(previous));
    m_balanceBar->setFigures(m_totals.income, m_totals.expense, m_totals.balance(),
                             [this](double v) { return formatCurrency(v); });
    emit reloaded();
}

void DashboardScreen::correctVoucher(const QString& id)
{
    // The form is on this page: the pages over it close first.
    while (m_navigator.depth() > 1 && m_navigator.top() != this)
        m_navigator.popTop();
    books::reads::voucherWithDonor(m_scope.books(), id)
        .then(this,
              [this](const std::optional<books::queries::VoucherWithDonor>& found) {
                  if (found)
                      m_form->startCorrecting(found->voucher, found->donor);
                  else
                      showSnack(this, QStringLiteral("This voucher no longer exists."));
              })
        .onFailed(this, [this] { showSnack(this, QStringLiteral("This voucher cannot be read now.")); });
}
