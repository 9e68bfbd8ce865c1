/*
 * Runs the transaction browser page: a period strip, a notice, two search fields with a record
 * count, and the table with its row menu. load() reads the browser data for the current period
 * asynchronously, reusing rows shared with the home screen while they are still current, then
 * swaps them into m_data and calls applyFilter(). applyFilter() runs both searches over m_data on
 * every keystroke and hands the matching indexes to the model. Edit, delete and the row menu pass
 * the chosen voucher to voucher_actions, with load() as the refresh to run after a change.
 * loaded() is emitted when each load attempt ends, whether it failed or not.
 */
#include "screens/view_transactions_screen.h"

#include "books/books.h"
#include "books/reads.h"
#include "providers/app_scope.h"
#include "services/book_reads.h"
#include "screens/registers_table.h"
#include "screens/voucher_actions.h"
#include "widgets/glyph_icons.h"
#include "widgets/page_navigator.h"
#include "widgets/row_menu.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace {

const QColor kNoticeFill{0xFF, 0xF8, 0xE1};
const QColor kNoticeOrange{0xEF, 0x6C, 0x00};
constexpr int kRowHeight = 44; // two lines of description

// A full-width coloured strip with a row layout for an icon and a text.
QWidget* strip(QWidget* parent, const QString& objectName, const QColor& background)
{
    auto* w = new QWidget(parent);
    w->setObjectName(objectName);
    w->setAttribute(Qt::WA_StyledBackground, true);
    // Alpha is passed through so a translucent tint, such as the period strip's primary colour at
    // 0.08, shows the page beneath. The object-name selector keeps the colour off child widgets.
    w->setStyleSheet(QStringLiteral("#%1 { background: rgba(%2, %3, %4, %5); }")
                         .arg(objectName)
                         .arg(background.red())
                         .arg(background.green())
                         .arg(background.blue())
                         .arg(background.alpha()));
    // The layout belongs to w, so callers reach it through layout(); it is always a QHBoxLayout,
    // which makes the static_casts below valid.
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    return w;
}

} // namespace

ViewTransactionsScreen::ViewTransactionsScreen(ScreenContext ctx, QWidget* parent)
    : ScreenPage(ctx.navigator, QStringLiteral("View / Edit / Delete Transactions"), parent)
    , m_scope(ctx.scope)
    , m_shared(ctx.ledger)
{
    setObjectName(QStringLiteral("viewTransactionsScreen"));
    auto* col = bodyColumn({}, 0);

    QColor tint = theme::primary;
    tint.setAlphaF(0.08);
    auto* periodStrip = strip(body(), QStringLiteral("periodStrip"), tint);
    auto* periodIcon = new QLabel(periodStrip);
    periodIcon->setPixmap(register_table::calendarIcon().pixmap(18, 18));
    m_periodLine = new QLabel(periodStrip);
    m_periodLine->setObjectName(QStringLiteral("periodLine"));
    m_periodLine->setTextFormat(Qt::PlainText); // the date pattern is the user's text
    m_periodLine->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(theme::primary.name()));
    periodStrip->layout()->addWidget(periodIcon);
    periodStrip->layout()->addWidget(m_periodLine);
    // The stretch pushes the icon and period text to the left edge.
    static_cast<QHBoxLayout*>(periodStrip->layout())->addStretch(1);
    col->addWidget(periodStrip);

    auto* noticeStrip = strip(body(), QStringLiteral("noticeStrip"), kNoticeFill);
    auto* infoIcon = new QLabel(QStringLiteral("ⓘ"), noticeStrip);
    infoIcon->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(kNoticeOrange.name()));
    auto* notice = new QLabel(QStringLiteral("Type, Account Head and Amount cannot be edited. To correct these, "
                                             "delete the record and re-enter from the Dashboard."),
                              noticeStrip);
    notice->setObjectName(QStringLiteral("noticeText"));
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(kNoticeOrange.name()));
    noticeStrip->layout()->addWidget(infoIcon);
    static_cast<QHBoxLayout*>(noticeStrip->layout())->addWidget(notice, 1);
    col->addWidget(noticeStrip);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 10, 16, 10);
    searchRow->setSpacing(12);
    m_search = new QLineEdit(body());
    m_search->setObjectName(QStringLiteral("textSearch"));
    m_search->setPlaceholderText(
        QStringLiteral("Search by description, voucher, account head, amount…"));
    m_search->setAccessibleName(QStringLiteral("Search"));
    m_search->addAction(glyph::searchIcon(register_table::iconGrey), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    m_dateSearch = new QLineEdit(body());
    m_dateSearch->setObjectName(QStringLiteral("dateSearch"));
    m_dateSearch->setAccessibleName(QStringLiteral("Search by date"));
    m_dateSearch->addAction(register_table::calendarIcon(), QLineEdit::LeadingPosition);
    m_dateSearch->setClearButtonEnabled(true);
    // Shows zero records until the first applyFilter() call sets the real count.
    m_count = new QLabel(recordCountText(0), body());
    m_count->setObjectName(QStringLiteral("recordCount"));
    m_count->setStyleSheet(QStringLiteral("color: grey; font-size: 13px;"));
    // The fields' widths follow the 3 : 2 shares alone, not their contents, so neither moves when
    // a clear button appears or the count grows a digit.
    for (QLineEdit* field : {m_search, m_dateSearch}) {
        field->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        field->setMinimumWidth(120);
    }
    QFont countFont = m_count->font();
    countFont.setPixelSize(13);
    // Reserves the width of a six-digit count, so the right-aligned label keeps its size as the
    // count grows or shrinks.
    m_count->setMinimumWidth(QFontMetrics(countFont).horizontalAdvance(QStringLiteral("000000 records")));
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    searchRow->addWidget(m_search, 3);
    searchRow->addWidget(m_dateSearch, 2);
    searchRow->addWidget(m_count);
    col->addLayout(searchRow);

    m_model = new TransactionsTableModel(this);
    // The two lambdas are the table's edit and delete handlers; each receives a view row, and that
    // row is checked again in editTransaction() and deleteTransaction().
    const auto table = register_table::makeTable(
        body(), m_model, QStringLiteral("transactionsTable"), TransactionsTableModel::flexShares(), kRowHeight, this,
        [this](int row) { editTransaction(row); }, [this](int row) { deleteTransaction(row); });
    m_view = table.view;
    m_view->setAccessibleName(QStringLiteral("Transactions"));
    m_emptyText = table.emptyText;
    col->addWidget(m_view, 1);
    // A right-click on a line, or the Menu key, offers what the line's icons do.
    m_rowMenu = new RowMenu(m_view);
    // A voucher of the closed period offers neither: the books would refuse them.
    const auto open = [this](int row) { return !m_model->isClosed(row); };
    m_rowMenu->add({QStringLiteral("Edit…"), QStringLiteral("editRowAction"),
                    [this](int row) { editTransaction(row); }, open});
    m_rowMenu->add({QStringLiteral("Delete…"), QStringLiteral("deleteRowAction"),
                    [this](int row) { deleteTransaction(row); }, open});
    // Correction by re-entry: the home screen's entry form, filled with the voucher.
    m_rowMenu->add({QStringLiteral("Correct…"), QStringLiteral("correctRowAction"),
                    [this](int row) { m_scope.requestCorrection(m_model->voucherAt(row).tx.id); },
                    open});
    // Receipt and History pass no enable test, so they stay offered on closed vouchers. Receipt
    // also passes a function that returns whyNoReceipt() for the voucher.
    m_rowMenu->add({QStringLiteral("Receipt"), QStringLiteral("receiptRowAction"),
                    [this](int row) {
                        voucher_actions::receipt(this, m_scope, m_model->voucherAt(row).tx.id);
                    },
                    {},
                    [this](int row) {
                        return voucher_actions::whyNoReceipt(m_model->voucherAt(row));
                    }});
    m_rowMenu->add({QStringLiteral("History"), QStringLiteral("historyRowAction"),
                    [this, ctx](int row) {
                        const Transaction tx = m_model->voucherAt(row).tx;
                        navigator().push(createHistoryScreen(
                            ctx, tx.id,
                            QStringLiteral("voucher %1 of %2")
                                .arg(tx.voucherNo, m_scope.settings().formatDate(tx.transactionDate))));
                    },
                    {}});

    // Every change of either search text filters again, keystroke by keystroke.
    connect(m_search, &QLineEdit::textChanged, this, &ViewTransactionsScreen::applyFilter);
    connect(m_dateSearch, &QLineEdit::textChanged, this, &ViewTransactionsScreen::applyFilter);

    // The period line and an empty count are shown at once. load() is deferred by a zero-delay
    // timer, so it starts only after construction returns and the event loop runs again.
    updatePeriodLine();
    applyFilter();
    QTimer::singleShot(0, this, [this] { load(); });
}

void ViewTransactionsScreen::updatePeriodLine()
{
    const GlobalSettings s = m_scope.settings();
    // The date search reads the stored form and the form shown; the hint gives one of each.
    m_dateSearch->setPlaceholderText(QStringLiteral("Search by date (e.g. 2026-06 or %1)")
                                         .arg(s.formatDate(QStringLiteral("2026-06-15"))));
    m_periodLine->setText(QStringLiteral("Showing: ") + s.formatDateTime(s.periodStart) + QStringLiteral(" — ") +
                          s.formatDateTime(s.periodEnd));
}

QCoro::Task<> ViewTransactionsScreen::load()
{
    // Guards against the page being destroyed during an await. Members are touched after an await
    // only once self has been checked.
    QPointer<ViewTransactionsScreen> self(this);
    const GlobalSettings settings = m_scope.settings();
    books::Books& books = m_scope.books();
    std::shared_ptr<const TransactionsBrowserData> data;
    std::optional<QDate> closedUntil;
    try {
        // The rows the home screen loaded serve while the books have not changed since; only the
        // search texts are made. The future is a named value: GCC 12 mishandles lambda
        // temporaries inside co_await.
        const QString start = settings.periodStartText(), end = settings.periodEndText();
        std::shared_ptr<const PeriodLedger> shared =
            m_shared ? m_shared->current(books, start, end) : nullptr;
        // Taken before either read starts and handed to publish() afterwards; with no shared
        // ledger it is 0 and never used.
        const quint64 ticket = m_shared ? m_shared->ticket(books) : 0;
        auto pending = reads::browserData(books, settings, shared);
        data = co_await pending;
        auto closing = books::reads::closedUntil(books);
        closedUntil = co_await closing;
        // Publishes only rows that were freshly read, so rows that came from the shared ledger are
        // not published back to it.
        if (self && m_shared && !shared)
            m_shared->publish(ticket, books, start, end, data->rows);
    } catch (const std::exception&) {
        // The previous list stays.
        if (self)
            emit loaded();
        co_return;
    }
    if (!self)
        co_return;
    updatePeriodLine();
    m_model->setSettings(settings);
    m_model->setClosedUntil(closedUntil, settings.dateFormat);
    // The old data stays in previous until applyFilter() has handed the model the new data, so the
    // model never points at freed rows.
    std::shared_ptr<const TransactionsBrowserData> previous = std::exchange(m_data, std::move(data));
    applyFilter();
    // Freeing 100,000 rows takes a while; let a pool thread do it, not the UI thread.
    if (previous.use_count() == 1)
        QThreadPool::globalInstance()->start([old = std::move(previous)]() mutable { old.reset(); });
    emit loaded();
}

void ViewTransactionsScreen::applyFilter()
{
    std::vector<int> shown;
    // Before any load, m_data is null and the list stays empty, so the model shows no rows.
    if (m_data)
        shown = filterTransactions(*m_data, m_search->text(), m_dateSearch->text());
    const int count = int(shown.size());
    m_model->show(m_data, std::move(shown));
    m_count->setText(recordCountText(count));
    // The empty-table text tells an empty period apart from a search that matched nothing.
    const bool nothingLoaded = !m_data || m_data->rows->empty();
    m_emptyText->setText(nothingLoaded ? QStringLiteral("No transactions in this period.")
                                       : QStringLiteral("No records match your search."));
}

QCoro::Task<> ViewTransactionsScreen::editTransaction(int row)
{
    // A row outside the model, such as -1 or a row gone after a refilter, is ignored.
    if (row < 0 || row >= m_model->rowCount())
        co_return;
    // load is the refresh that voucher_actions runs after a write, so the list and the closing
    // date are read again.
    voucher_actions::edit(this, m_scope, m_model->voucherAt(row), books::Source::browser(),
                          [this] { return load(); });
}

QCoro::Task<> ViewTransactionsScreen::deleteTransaction(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        co_return;
    // Kept in a named value and awaited, so this coroutine stays alive until the removal flow
    // finishes.
    auto removing = voucher_actions::remove(this, m_scope, m_model->voucherAt(row).tx,
                                            books::Source::browser(), [this] { return load(); });
    co_await removing;
}
