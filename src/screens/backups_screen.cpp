/*
 * Lists the copies of the Actual books in a four-column table and restores a chosen one. The
 * constructor builds the table and buttons and schedules reload. reload reads the listing off the
 * books, fills m_copies and m_databasePath, and emits loaded. updateButtons derives both buttons'
 * state from those two fields, the selection and m_busy. _restoreSelected confirms twice, runs the
 * restore, announces booksReplaced through the scope, shows the outcome and lists the copies
 * again. Every coroutine keeps a QPointer to the screen and stops after an await if the screen is
 * gone.
 */
#include "screens/backups_screen.h"

#include "platform/clock.h"
#include "providers/app_scope.h"
#include "services/book_reads.h"
#include "widgets/dialogs.h"
#include "widgets/open_folder.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QCoroFuture>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {


// Formats a voucher count with US English grouping, so 12345 becomes "12,345"; a count that could
// not be read shows as "unreadable".
QString vouchersText(const std::optional<qint64>& n)
{
    return n ? QLocale(QLocale::English, QLocale::UnitedStates).toString(*n)
             : QStringLiteral("unreadable");
}

} // namespace

BackupsScreen::BackupsScreen(ScreenContext ctx, QWidget* parent)
    : ScreenPage(ctx.navigator, QStringLiteral("Backups"), parent)
    , m_scope(ctx.scope)
{
    setObjectName(QStringLiteral("backupsScreen"));
    auto* col = bodyColumn({16, 12, 16, 16}, 10);

    m_status = new QLabel(body());
    m_status->setObjectName(QStringLiteral("backupsStatus"));
    m_status->setWordWrap(true);
    m_status->setStyleSheet(QStringLiteral("color: #757575;"));
    col->addWidget(m_status);

    m_table = new QTableWidget(0, 4, body());
    m_table->setObjectName(QStringLiteral("backupsTable"));
    m_table->setAccessibleName(QStringLiteral("Copies of the books"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Date and time"), QStringLiteral("Reason"),
                                        QStringLiteral("Size"), QStringLiteral("Vouchers")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    col->addWidget(m_table, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_showFolder = new QPushButton(QStringLiteral("Show in Folder"), body());
    m_showFolder->setObjectName(QStringLiteral("showInFolderButton"));
    buttons->addWidget(m_showFolder);
    m_restore = new QPushButton(QStringLiteral("Restore This Copy"), body());
    m_restore->setObjectName(QStringLiteral("restoreCopyButton"));
    m_restore->setStyleSheet(theme::filledButtonStyle(theme::orange));
    buttons->addWidget(m_restore);
    col->addLayout(buttons);

    // Any change of selection re-evaluates the restore button, which needs a selected row.
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &BackupsScreen::updateButtons);
    connect(m_restore, &QPushButton::clicked, this, [this] { _restoreSelected(); });
    connect(m_showFolder, &QPushButton::clicked, this, &BackupsScreen::_showInFolder);
    updateButtons();
    // The first reload waits for the event loop, so loaded is emitted only after the constructor
    // has returned and callers could connect to it.
    QTimer::singleShot(0, this, [this] { reload(); });
}

QString BackupsScreen::whenText(const QDateTime& at) const
{
    // The date in the user's chosen format, a space, then a 24-hour time such as "14:05".
    return m_scope.settings().formatDateTime(at) + QLatin1Char(' ') +
           at.toString(QStringLiteral("HH:mm"));
}

void BackupsScreen::updateButtons()
{
    // Both buttons need a known database path, which reload sets only in Actual mode; restoring
    // also needs a selected row and no restore already running.
    const bool actual = !m_databasePath.isEmpty();
    m_restore->setEnabled(actual && !m_busy && !m_table->selectedItems().isEmpty());
    m_showFolder->setEnabled(actual);
}

QCoro::Task<> BackupsScreen::reload()
{
    QPointer self(this);
    // In Sample mode all listing state is emptied so both buttons turn off, and loaded is still
    // emitted so anything waiting for it is released.
    if (m_scope.dbMode().mode() != DbMode::actual) {
        m_databasePath.clear();
        m_copies.clear();
        m_table->setRowCount(0);
        m_status->setText(QStringLiteral(
            "The Sample mode's demo data lives in memory and has no copies. Switch to the "
            "Actual database to see the copies of your books."));
        updateButtons();
        emit loaded();
        co_return;
    }
    reads::CopiesListing listing;
    // The listing runs off the UI thread; on failure the status line shows the exception's text
    // and the table keeps its previous rows.
    try {
        auto listed = reads::copies(m_scope.actualBooks());
        listing = co_await listed;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        m_status->setText(
            QStringLiteral("The copies cannot be listed: %1").arg(QString::fromUtf8(e.what())));
        emit loaded();
        co_return;
    }
    // The screen may have been destroyed while the listing ran; the QPointer is then null and no
    // member may be touched.
    if (!self)
        co_return;
    m_databasePath = listing.databasePath;
    m_copies = std::move(listing.copies);
    // The selection is cleared before the row count changes, so no old selection stays on rows
    // that now hold other copies.
    m_table->clearSelection();
    m_table->setRowCount(int(m_copies.size()));
    for (int r = 0; r < int(m_copies.size()); ++r) {
        const BackupCopyInfo& c = m_copies[size_t(r)];
        const QStringList cells{whenText(c.name.at), reasonText(c.name.reason), sizeText(c.size),
                                vouchersText(c.vouchers)};
        for (int col = 0; col < cells.size(); ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            item->setToolTip(c.name.fileName);
            // Columns 2 and 3, size and vouchers, are right-aligned numbers; every cell's tooltip
            // carries the copy's file name.
            if (col >= 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(r, col, item);
        }
    }
    // The status line names the copies' folder, derived from the database path and shown with the
    // platform's separators.
    const QString folder = QDir::toNativeSeparators(BackupCopies::folderFor(m_databasePath));
    m_status->setText(
        m_copies.empty()
            ? QStringLiteral("There are no copies yet in %1.").arg(folder)
            : QStringLiteral(
                  "Copies of the books in %1, newest first. Every copy of the last 7 days is "
                  "kept, then one a week for 5 weeks and one a month for 12 months, and the "
                  "10 newest safety copies.")
                  .arg(folder));
    updateButtons();
    emit loaded();
}

QCoro::Task<> BackupsScreen::_restoreSelected()
{
    // currentRow is -1 with nothing selected; the guard also rejects a row past the list, a second
    // restore while one runs, and Sample mode.
    const int row = m_table->currentRow();
    if (m_busy || row < 0 || row >= int(m_copies.size()) || m_databasePath.isEmpty())
        co_return;
    // Taken by value: a reload during the dialogs below replaces m_copies, and a reference into it
    // would then no longer be valid.
    const BackupCopyInfo copy = m_copies[size_t(row)];
    const QString date = m_scope.settings().formatDateTime(copy.name.at);
    const QString time = copy.name.at.toString(QStringLiteral("HH:mm"));
    QPointer self(this);
    auto first = confirmDialog(
        this,
        {.title = QStringLiteral("Restore This Copy"),
         .message =
             QStringLiteral(
                 "This will replace ALL current data with the copy of %1 at %2 (%3, %4 "
                 "vouchers).\n\nA safety copy of the current books is taken first, so you can "
                 "come back to them from this list.")
                 .arg(date, time, reasonText(copy.name.reason), vouchersText(copy.vouchers)),
         .confirmText = QStringLiteral("Restore This Copy"),
         .confirmColor = theme::orange,
         .icon = QStringLiteral("⟲"),
         .iconColor = theme::orange,
         .destructive = true});
    // Declining either confirmation, or the screen closing while it was open, ends the restore
    // with nothing changed.
    if (!co_await first || !self)
        co_return;
    auto second = confirmDialog(
        this,
        {.title = QStringLiteral("Are you absolutely sure?"),
         .message =
             QStringLiteral("The books will be replaced by the copy of %1 at %2.").arg(date, time),
         .confirmText = QStringLiteral("Replace the Books"),
         .confirmColor = theme::expenseRed,
         .destructive = true});
    if (!co_await second || !self)
        co_return;

    // The copy the books would equal when no safety copy is needed: the newest one.
    const QString newest = m_copies.empty() ? QString() : whenText(m_copies.front().name.at);
    // m_busy keeps the restore button disabled for the whole restore, and the status line says
    // which copy is being restored.
    m_busy = true;
    updateButtons();
    m_status->setText(QStringLiteral("Restoring the copy of %1 at %2…").arg(date, time));
    const QString name = copy.name.fileName;
    std::optional<BackupCopies::Restored> done;
    QString failure;
    // An exception from the restore leaves done empty and puts its text in failure, which the
    // failure dialog then shows.
    try {
        auto restoring = reads::restoreCopy(m_scope.actualBooks(), name);
        done = co_await restoring;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    m_busy = false;
    if (done) {
        // booksReplaced tells the whole app that the books changed as a whole; the home screen
        // answers it by forgetting its shared ledger and reloading.
        emit m_scope.booksReplaced();
        QString message =
            QStringLiteral("The books are now as they were on %1 at %2 (%3, %4 vouchers).")
                .arg(date, time, reasonText(done->copy.reason), vouchersText(done->vouchers));
        if (done->safetyCopy)
            message += QStringLiteral("\n\nThe books as they were before the restore are in:\n%1")
                           .arg(QDir::toNativeSeparators(*done->safetyCopy));
        else if (!newest.isEmpty())
            // No safety copy is written when the newest copy already holds these very books.
            message +=
                QStringLiteral("\n\nThe current books equal the copy of %1, so no new copy was needed.")
                    .arg(newest);
        resultDialog(this, {.title = QStringLiteral("Restore Successful"),
                            .message = message,
                            .color = QColor(0x4C, 0xAF, 0x50),
                            .icon = QStringLiteral("✔")});
    } else {
        resultDialog(this, {.title = QStringLiteral("Restore Failed"),
                            .message = failure,
                            .color = QColor(0xF4, 0x43, 0x36),
                            .icon = QStringLiteral("✖")});
    }
    // The copies are listed again, without awaiting, so a new safety copy shows up in the table.
    reload();
}

void BackupsScreen::_showInFolder()
{
    if (m_databasePath.isEmpty())
        return;
    const QString folder = BackupCopies::folderFor(m_databasePath);
    // With no copy yet the folder may not exist; a snack bar says so instead of trying to open a
    // missing path.
    if (!QDir(folder).exists()) {
        showSnack(this, QStringLiteral("There are no copies yet; the folder %1 does not exist.")
                            .arg(QDir::toNativeSeparators(folder)));
        return;
    }
    openFolderOrSay(this, folder);
}
