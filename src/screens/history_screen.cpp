/*
 * Shows the edit log as a paged table with a field-by-field detail pane below it, either for every
 * record or, given a record id, for that one record. The filter widgets feed filter(). reload()
 * reads one page plus one extra entry at m_offset without blocking, and showEntries() fills the
 * table and selects its first row. The selection drives showDetail(). restoreSelected() puts a
 * record back from the chosen entry, then reloads from the newest page. m_busy stops a second
 * restore while one runs, and QPointer checks keep both coroutines off a screen closed during
 * their await.
 */
#include "screens/history_screen.h"

#include "books/books.h"
#include "books/log_texts.h"
#include "books/reads.h"
#include "books/restore_record.h"
#include "books/whole_books.h"
#include "providers/app_scope.h"
#include "screens/close_books.h"
#include "widgets/app_bar.h"
#include "widgets/date_field.h"
#include "widgets/dialogs.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QCoroFuture>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Colours of the restore button and of detail rows whose value changed.
const QColor kOrange{0xF5, 0x7C, 0x00};
const QColor kChanged{0xFF, 0xF3, 0xC4};

// Choices of the operation filter. Each text is both the item's label and its data; the last
// several come from books::whole constants.
QStringList operations()
{
    using namespace books::whole;
    return {QStringLiteral("Voucher added"),
            QStringLiteral("Voucher corrected"),
            QStringLiteral("Voucher deleted"),
            QStringLiteral("Donor added"),
            QStringLiteral("Donor changed"),
            QStringLiteral("Donor deleted"),
            QStringLiteral("Account head added"),
            QStringLiteral("Account head changed"),
            QStringLiteral("Account head deleted"),
            QStringLiteral("Region added"),
            QStringLiteral("Region renamed"),
            QStringLiteral("Region deleted"),
            QStringLiteral("Relationship added"),
            QStringLiteral("Relationship renamed"),
            QStringLiteral("Relationship deleted"),
            QStringLiteral("Books closed"),
            QStringLiteral("Books reopened"),
            kImportMerge,
            kImportAppend,
            kImportOverwrite,
            kResetAndRestore,
            kResetAllData,
            kCopyRestored,
            kDemoDataSeeded,
            QStringLiteral("Edit log started")};
}

// Choices of the kind filter. As with operations, each text is also the value sent in the filter.
QStringList kinds()
{
    return {QStringLiteral("voucher"),       QStringLiteral("donor"),
            QStringLiteral("family member"), QStringLiteral("account head"),
            QStringLiteral("region"),        QStringLiteral("relationship"),
            QStringLiteral("book setting")};
}

// Builds a read-only table that selects one whole row at a time and has no row numbers.
QTableWidget* makeTable(QWidget* parent, const char* name, const QString& accessible,
                        const QStringList& headers)
{
    auto* t = new QTableWidget(0, int(headers.size()), parent);
    t->setObjectName(QLatin1String(name));
    t->setAccessibleName(accessible);
    t->setHorizontalHeaderLabels(headers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->setWordWrap(false);
    return t;
}

} // namespace

// An empty recordId gives the whole log, titled "History". Otherwise the title names the label,
// and the kind filter and closed-period row are hidden.
HistoryScreen::HistoryScreen(ScreenContext ctx, const QString& recordId, const QString& label,
                             QWidget* parent)
    : ScreenPage(ctx.navigator,
                 recordId.isEmpty() ? QStringLiteral("History")
                                    : QStringLiteral("History of %1").arg(label),
                 parent)
    , m_scope(ctx.scope)
    , m_recordId(recordId)
{
    setObjectName(QStringLiteral("historyScreen"));
    // The date fields take the settings' date pattern as it is when the screen opens.
    const QString format = m_scope.settings().dateFormat;
    auto* col = bodyColumn({16, 8, 16, 12}, 8);

    m_banner = new QLabel(body());
    m_banner->setObjectName(QStringLiteral("logCheckBanner"));
    m_banner->setWordWrap(true);
    m_banner->setStyleSheet(QStringLiteral(
        "background: #D32F2F; color: white; font-weight: bold; padding: 8px; border-radius: 4px;"));
    col->addWidget(m_banner);

    m_closedRow = new ClosedPeriodRow(m_scope, body());
    col->addWidget(m_closedRow);

    auto* filters = new QHBoxLayout;
    filters->setSpacing(6);
    m_from = new DateField(format, body());
    m_from->setObjectName(QStringLiteral("historyFrom"));
    m_from->setAccessibleName(QStringLiteral("Changed from"));
    m_from->setPlaceholderText(QStringLiteral("Changed from"));
    m_from->setOptional(true);
    m_to = new DateField(format, body());
    m_to->setObjectName(QStringLiteral("historyTo"));
    m_to->setAccessibleName(QStringLiteral("Changed to"));
    m_to->setPlaceholderText(QStringLiteral("Changed to"));
    m_to->setOptional(true);
    m_kind = new QComboBox(body());
    m_kind->setObjectName(QStringLiteral("historyKind"));
    m_kind->setAccessibleName(QStringLiteral("Kind of record"));
    m_kind->addItem(QStringLiteral("All records"), QString());
    for (const QString& k : kinds())
        m_kind->addItem(k, k);
    m_operation = new QComboBox(body());
    m_operation->setObjectName(QStringLiteral("historyOperation"));
    m_operation->setAccessibleName(QStringLiteral("Operation"));
    m_operation->addItem(QStringLiteral("All operations"), QString());
    for (const QString& o : operations())
        m_operation->addItem(o, o);
    m_search = new QLineEdit(body());
    m_search->setObjectName(QStringLiteral("historySearch"));
    m_search->setAccessibleName(QStringLiteral("Search the history"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setClearButtonEnabled(true);
    filters->addWidget(m_from, 2);
    filters->addWidget(m_to, 2);
    filters->addWidget(m_kind, 2);
    filters->addWidget(m_operation, 3);
    filters->addWidget(m_search, 3);
    col->addLayout(filters);
    if (!m_recordId.isEmpty()) {
        m_kind->hide();
        m_closedRow->hide();
    }

    auto* split = new QSplitter(Qt::Vertical, body());
    split->setChildrenCollapsible(false);
    auto* top = new QWidget(split);
    auto* topCol = new QVBoxLayout(top);
    topCol->setContentsMargins(0, 0, 0, 0);
    m_table = makeTable(top, "historyTable", QStringLiteral("Entries of the edit log"),
                        {QStringLiteral("No."), QStringLiteral("When"), QStringLiteral("Operation"),
                         QStringLiteral("Record"), QStringLiteral("Source")});
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(true);
    topCol->addWidget(m_table, 1);
    auto* pager = new QHBoxLayout;
    m_pageText = new QLabel(top);
    m_pageText->setObjectName(QStringLiteral("historyPageText"));
    m_pageText->setStyleSheet(QStringLiteral("color: #757575;"));
    m_newer = new QPushButton(QStringLiteral("‹ Newer"), top);
    m_newer->setObjectName(QStringLiteral("historyNewer"));
    m_older = new QPushButton(QStringLiteral("Older ›"), top);
    m_older->setObjectName(QStringLiteral("historyOlder"));
    pager->addWidget(m_pageText, 1);
    pager->addWidget(m_newer);
    pager->addWidget(m_older);
    topCol->addLayout(pager);

    auto* bottom = new QWidget(split);
    auto* bottomCol = new QVBoxLayout(bottom);
    bottomCol->setContentsMargins(0, 4, 0, 0);
    auto* detailRow = new QHBoxLayout;
    m_detailTitle = new QLabel(bottom);
    m_detailTitle->setObjectName(QStringLiteral("historyDetailTitle"));
    m_detailTitle->setWordWrap(true);
    QFont bold = m_detailTitle->font();
    bold.setBold(true);
    m_detailTitle->setFont(bold);
    detailRow->addWidget(m_detailTitle, 1);
    m_restore = new QPushButton(QStringLiteral("Restore This Record"), bottom);
    m_restore->setObjectName(QStringLiteral("restoreRecordButton"));
    m_restore->setStyleSheet(theme::filledButtonStyle(kOrange));
    detailRow->addWidget(m_restore);
    bottomCol->addLayout(detailRow);
    m_detail =
        makeTable(bottom, "historyDetail", QStringLiteral("Fields before and after"),
                  {QStringLiteral("Field"), QStringLiteral("Before"), QStringLiteral("After")});
    m_detail->setSelectionMode(QAbstractItemView::NoSelection);
    m_detail->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    bottomCol->addWidget(m_detail, 1);
    split->addWidget(top);
    split->addWidget(bottom);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    col->addWidget(split, 1);

    // Each keystroke restarts a 300 ms single-shot timer, so the log is queried once typing pauses
    // rather than on every key.
    m_searchDelay = new QTimer(this);
    m_searchDelay->setSingleShot(true);
    m_searchDelay->setInterval(300);
    // Any filter change goes back to the newest page before reading, because the old offset has no
    // meaning for a different set of results.
    const auto again = [this] {
        m_offset = 0;
        reload();
    };
    connect(m_searchDelay, &QTimer::timeout, this, again);
    connect(m_search, &QLineEdit::textChanged, m_searchDelay, qOverload<>(&QTimer::start));
    connect(m_kind, &QComboBox::currentIndexChanged, this, again);
    connect(m_operation, &QComboBox::currentIndexChanged, this, again);
    for (DateField* f : {m_from, m_to}) {
        connect(f, &QLineEdit::editingFinished, this, again);
        connect(f, &DateField::picked, this, again);
    }
    connect(m_newer, &QPushButton::clicked, this, [this] {
        // Example: with offset 30 and a page size of 50, Newer goes to 0 rather than -20.
        m_offset = std::max<qint64>(0, m_offset - kPageSize);
        reload();
    });
    connect(m_older, &QPushButton::clicked, this, [this] {
        // This button is enabled only when the last read found an extra entry, so the new offset
        // has at least one entry.
        m_offset += kPageSize;
        reload();
    });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &HistoryScreen::showDetail);
    connect(m_restore, &QPushButton::clicked, this, [this] { restoreSelected(); });
    // Closing and reopening are entries of the log too.
    connect(m_closedRow, &ClosedPeriodRow::changed, this, again);
    connect(&m_scope, &AppScope::logProblemChanged, this, &HistoryScreen::showBanner);
    showBanner();
    showDetail();
    // The first read is queued to the event loop instead of starting inside the constructor.
    QTimer::singleShot(0, this, [this] { reload(); });
}

edit_log::Filter HistoryScreen::filter() const
{
    edit_log::Filter f;
    // The period of change is in local days; the log keeps UTC.
    const auto utc = [](const QDate& d) {
        return QDateTime(d, QTime(0, 0)).toUTC().toString(Qt::ISODateWithMs);
    };
    if (const auto from = m_from->date())
        f.fromUtc = utc(*from);
    if (const auto to = m_to->date())
        f.toUtc = utc(to->addDays(1));
    f.recordId = m_recordId;
    // The "All" items carry empty data, so empty strings are sent when no kind or operation is
    // chosen.
    f.recordKind = m_kind->currentData().toString();
    f.operation = m_operation->currentData().toString();
    f.text = m_search->text().trimmed();
    return f;
}

QCoro::Task<> HistoryScreen::reload()
{
    QPointer self(this);
    const edit_log::Filter f = filter();
    // The filter and offset are copied before the await, so this read works on the page it was
    // started for.
    const qint64 offset = m_offset;
    std::vector<edit_log::Entry> read;
    QString failure;
    try {
        // One more than a page tells whether there are older entries.
        // Awaited by name: GCC destroys a temporary in a co_await expression twice.
        auto reading = books::reads::logEntries(m_scope.books(), f, kPageSize + 1, offset);
        read = co_await reading;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // The screen may have closed during the read. In that case self is null and nothing is
    // touched.
    if (!self)
        co_return;
    // Receiving kPageSize + 1 entries means an older one exists. The extra entry is dropped so
    // exactly one page shows.
    m_hasOlder = read.size() > size_t(kPageSize);
    if (m_hasOlder)
        read.pop_back();
    // On failure read is empty, so the table is cleared and the page text is then replaced by the
    // error.
    m_entries = std::move(read);
    showEntries();
    if (!failure.isEmpty())
        m_pageText->setText(QStringLiteral("The edit log cannot be read: %1").arg(failure));
    // Emitted whether the read worked or failed.
    emit loaded();
}

// Fills one row per entry: the number, the local time in the settings' format followed by
// HH:mm:ss, the operation, the kind with the label, and the source.
void HistoryScreen::showEntries()
{
    const GlobalSettings settings = m_scope.settings();
    m_table->clearSelection();
    m_table->setRowCount(int(m_entries.size()));
    for (int r = 0; r < int(m_entries.size()); ++r) {
        const edit_log::Entry& e = m_entries[size_t(r)];
        // changedAt is parsed as ISO text with milliseconds and shown in local time.
        const QDateTime at = QDateTime::fromString(e.changedAt, Qt::ISODateWithMs).toLocalTime();
        // A record with no kind shows only its label.
        const QString record =
            e.recordKind.isEmpty() ? e.label : QStringLiteral("%1 · %2").arg(e.recordKind, e.label);
        const QStringList cells{QString::number(e.number),
                                settings.formatDateTime(at) + QLatin1Char(' ') +
                                    at.toString(QStringLiteral("HH:mm:ss")),
                                e.operation, record, e.source};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == 3)
                item->setToolTip(cells[c]);
            m_table->setItem(r, c, item);
        }
    }
    m_table->resizeColumnsToContents();
    // An empty result at offset 0 means nothing matched; an empty result further on means paging
    // went past the end.
    if (m_entries.empty())
        m_pageText->setText(m_offset == 0 ? QStringLiteral("No entries match.")
                                          : QStringLiteral("No more entries."));
    else
        m_pageText->setText(QStringLiteral("Entries %1 to %2, newest first")
                                .arg(m_entries.front().number)
                                .arg(m_entries.back().number));
    m_newer->setEnabled(m_offset > 0);
    m_older->setEnabled(m_hasOlder);
    // Selecting the first row fires itemSelectionChanged, which runs showDetail. The explicit call
    // after it covers an empty table, where no row is selected.
    if (!m_entries.empty())
        m_table->selectRow(0);
    showDetail();
}

void HistoryScreen::showDetail()
{
    const int row = m_table->currentRow();
    // A row counts only when something is selected and the current row lies inside m_entries.
    // Otherwise the pane shows a prompt and hides the restore button.
    const bool has = !m_table->selectedItems().isEmpty() && row >= 0 && row < int(m_entries.size());
    m_detail->setRowCount(0);
    if (!has) {
        m_detailTitle->setText(QStringLiteral("Choose an entry to see what it changed."));
        m_restore->setVisible(false);
        return;
    }
    const edit_log::Entry& e = m_entries[size_t(row)];
    const std::vector<books::FieldChange> fields = books::fieldChanges(e.changes);
    QString title = QStringLiteral("Entry %1: %2 — %3").arg(e.number).arg(e.operation, e.label);
    // A record created in bulk is logged by its id and label only: say where its values are
    // rather than show an empty table.
    if (fields.empty() && !e.recordKind.isEmpty())
        title += QStringLiteral("\nCreated in bulk: its values are in the record itself.");
    m_detailTitle->setText(title);
    // The button shows only for entries that books::restore::canRestore accepts, and it stays
    // disabled while a restore runs.
    m_restore->setVisible(books::restore::canRestore(e.operation, e.recordKind, e.changes));
    m_restore->setEnabled(!m_busy);
    m_detail->setRowCount(int(fields.size()));
    for (int r = 0; r < int(fields.size()); ++r) {
        const books::FieldChange& field = fields[size_t(r)];
        const bool changed = field.changed;
        const QStringList cells{field.field, field.before, field.after};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setToolTip(cells[c]);
            // A changed field gets a pale background and bold text in all three cells.
            if (changed) {
                item->setBackground(kChanged);
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            m_detail->setItem(r, c, item);
        }
    }
}

// The banner text is always set but shows only when the scope reports a problem. logProblemChanged
// reruns this method.
void HistoryScreen::showBanner()
{
    const QString problem = m_scope.logProblem();
    m_banner->setText(
        QStringLiteral("The edit log failed its check after today's copy: %1").arg(problem));
    m_banner->setVisible(!problem.isEmpty());
}

QCoro::Task<> HistoryScreen::restoreSelected()
{
    const int row = m_table->currentRow();
    // Ignores the click while busy or when no valid row is current.
    if (m_busy || row < 0 || row >= int(m_entries.size()))
        co_return;
    // The entry is copied so it survives a reload replacing m_entries during the await.
    const edit_log::Entry entry = m_entries[size_t(row)];
    QPointer self(this);
    m_busy = true;
    m_restore->setEnabled(false);
    books::Outcome outcome;
    try {
        auto restoring =
            books::restore::fromEntry(m_scope.books(), entry, books::Source::history());
        outcome = co_await restoring;
    } catch (const std::exception& e) {
        // An exception becomes a refused outcome, so it is reported in the same dialog as a
        // refusal.
        outcome =
            books::Outcome::refused(books::Outcome::Status::Invalid, QString::fromUtf8(e.what()));
    }
    // If the screen closed meanwhile, m_busy and the button are left as they are.
    if (!self)
        co_return;
    m_busy = false;
    m_restore->setEnabled(true);
    if (!outcome.ok()) {
        resultDialog(this, {.title = QStringLiteral("Not Restored"),
                            .message = outcome.message,
                            .color = QColor(0xF4, 0x43, 0x36),
                            .icon = QStringLiteral("✖")});
        co_return;
    }
    showSnack(this, QStringLiteral("%1 is back in the books.").arg(entry.label));
    // After a good restore the list goes back to the newest page and is read again.
    m_offset = 0;
    auto reloading = reload();
    co_await reloading;
}

QWidget* createHistoryScreen(ScreenContext ctx, const QString& recordId, const QString& label)
{
    return new HistoryScreen(ctx, recordId, label);
}
