/*
 * Builds the settings page: a scrolling column of tiles in three sections (data management,
 * transaction management, app info), each tap leading to an export, an import in one of four
 * modes, a full reset, or another page. SettingsScreen holds the _isExporting and _isImporting
 * flags, and rebuild copies them onto the tiles, where a busy tile shows a turning arc and a
 * percentage line and ignores taps. The export, import and reset actions are coroutines that await
 * ExcelService calls, catch std::exception into a failure text and, through a QPointer, end
 * quietly if the screen has been deleted in the meantime. Progress callbacks are queued onto the
 * application object's thread before they touch a tile.
 */
#include "screens/settings_screen.h"

#include "books/books.h"
#include "database/app_database.h"
#include "providers/app_scope.h"
#include "screens/backups_screen.h"
#include "widgets/page_navigator.h"
#include "screens/mode_banner.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Colours that the shared theme does not supply: teal marks Append, both its tile and its
// confirmation, and indigo marks the Backups and History tiles.
const QColor kTeal{0x00, 0x96, 0x88};
const QColor kIndigo{0x39, 0x49, 0xAB};

// The result dialog's colours: success, completion with warnings, failure.
const QColor kResultGreen{0x4C, 0xAF, 0x50};
const QColor kResultOrange{0xFF, 0x98, 0x00};
const QColor kResultRed{0xF4, 0x43, 0x36};
// Each result colour has a matching glyph: the check goes with green, the warning sign with
// orange, the cross with red.
const QString kCheck = QStringLiteral("✔");
const QString kWarning = QStringLiteral("⚠");
const QString kError = QStringLiteral("✖");

// At most this many row errors are listed; the summary counts them all.
constexpr int kListedErrors = 10;

} // namespace

// A small circular progress indicator: an arc that turns while shown.
class BusyIndicator : public QWidget {
public:
    // Every 50 ms the timer advances the arc by 30 degrees and repaints, so one full turn takes 12
    // ticks, 600 ms.
    BusyIndicator(const QColor& color, QWidget* parent)
        : QWidget(parent)
        , m_color(color)
    {
        setFixedSize(20, 20);
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The modulo keeps the angle within 0..330, so it never grows without bound however
            // long the indicator runs.
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    // The timer runs only while the widget is visible, so a hidden indicator causes no repaints.
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_color, 2, Qt::SolidLine, Qt::RoundCap));
        // QPainter arc angles are in sixteenths of a degree, and negative spans run clockwise, so
        // starting at -m_angle makes the arc advance clockwise as the angle rises; 270 degrees
        // leaves a 90-degree gap that shows the motion, and the 2 px inset leaves room for the 2
        // px pen inside the 20 px square.
        p.drawArc(QRectF(2, 2, 16, 16), -m_angle * 16, 270 * 16);
    }

private:
    QColor m_color;
    QTimer m_timer;
    int m_angle = 0;
};

// Only an actionable tile takes keyboard focus, shows the hand cursor, gets a chevron and answers
// taps; a non-actionable one is text and an icon and nothing else.
SettingsTile::SettingsTile(const QString& icon, const QColor& color, const QString& title, const QString& subtitle,
                           bool actionable, QWidget* parent)
    : QFrame(parent)
    , m_actionable(actionable)
{
    setFrameShape(QFrame::StyledPanel);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("SettingsTile { background: white; border: 1px solid #E0E0E0; border-radius: 8px; }"));
    if (actionable) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // A tile reads as its title, and what it does.
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(14);

    auto* square = new QLabel(icon, this);
    square->setObjectName(QStringLiteral("tileIcon"));
    square->setFixedSize(40, 40);
    square->setAlignment(Qt::AlignCenter);
    QColor tint = color;
    // The icon square is the tile colour at a tenth of full opacity; alpha() turns 0.1 into an
    // integer on the 0–255 scale, roughly 25, for the style sheet's rgba().
    tint.setAlphaF(0.1);
    square->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,%4); color: %5; border-radius: 8px; font-size: 20px;")
                              .arg(tint.red())
                              .arg(tint.green())
                              .arg(tint.blue())
                              .arg(tint.alpha())
                              .arg(color.name()));
    row->addWidget(square);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* t = new QLabel(title, this);
    t->setObjectName(QStringLiteral("tileTitle"));
    t->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 15px;"));
    texts->addWidget(t);
    auto* s = new QLabel(subtitle, this);
    s->setObjectName(QStringLiteral("tileSubtitle"));
    s->setWordWrap(true);
    s->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::grey.name()));
    m_subtitle = s;
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("tileProgress"));
    m_progress->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(color.name()));
    m_progress->hide();
    // The progress line takes the subtitle's place, so the tile keeps its height while it runs.
    for (QLabel* l : {s, m_progress}) {
        QSizePolicy policy = l->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        l->setSizePolicy(policy);
    }
    // Both the subtitle and the progress label sit in the same grid cell, so they overlap;
    // setProgress keeps exactly one of them visible.
    auto* line = new QGridLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(s, 0, 0, Qt::AlignTop);
    line->addWidget(m_progress, 0, 0, Qt::AlignTop);
    texts->addLayout(line);
    row->addLayout(texts, 1);

    // The spinner stands in the chevron's place while the tile is busy; setBusy swaps the two.
    m_spinner = new BusyIndicator(color, this);
    m_spinner->setObjectName(QStringLiteral("busyIndicator"));
    m_spinner->hide();
    row->addWidget(m_spinner);
    // Without this branch m_chevron stays null, which is why setBusy tests it before use.
    if (actionable) {
        m_chevron = new QLabel(QStringLiteral("›"), this);
        m_chevron->setObjectName(QStringLiteral("chevron"));
        m_chevron->setStyleSheet(QStringLiteral("color: %1; font-size: 22px;").arg(theme::grey.name()));
        row->addWidget(m_chevron);
    }
}

// Leaving the busy state also clears the progress text, and through setProgress that brings the
// subtitle back.
void SettingsTile::setBusy(bool busy)
{
    m_busy = busy;
    m_spinner->setVisible(busy);
    if (m_chevron)
        m_chevron->setVisible(!busy);
    // This must follow the assignment to m_busy: with m_busy already false, setProgress hides the
    // progress line whatever text it gets.
    if (!busy)
        setProgress(QString());
}

void SettingsTile::setProgress(const QString& text)
{
    m_progress->setText(text);
    // For example, "40 %" on a busy tile hides the subtitle; an empty text, or any text on a tile
    // that is not busy, shows the subtitle again, so a late progress report cannot cover it.
    const bool showing = m_busy && !text.isEmpty();
    m_progress->setVisible(showing);
    m_subtitle->setVisible(!showing);
}

void SettingsTile::mouseReleaseEvent(QMouseEvent* event)
{
    // A release counts as a tap only with the left button, inside the tile, on an actionable tile
    // that is not busy; a press dragged off the tile is dropped. The event still goes on to QFrame
    // either way.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_actionable && !m_busy)
        emit tapped();
    QFrame::mouseReleaseEvent(event);
}

void SettingsTile::keyPressEvent(QKeyEvent* event)
{
    // Return, Enter and Space tap a focused tile and are consumed here; every other key, Tab
    // included, goes on to QFrame.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        m_actionable && !m_busy) {
        emit tapped();
        return;
    }
    QFrame::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------

SettingsScreen::SettingsScreen(ScreenContext ctx, QWidget* parent)
    : ScreenPage(ctx.navigator, QStringLiteral("Settings"), parent)
    , m_scope(ctx.scope)
{
    // The tiles live in a resizable, frameless scroll area inside the page body, so the list
    // scrolls on short windows.
    setObjectName(QStringLiteral("settingsScreen"));
    auto* outer = bodyColumn();
    auto* scroll = new QScrollArea(body());
    scroll->setObjectName(QStringLiteral("settingsList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scrolling frame is no stop of its own for the keyboard; its tiles are.
    scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(8);
    // The divider lambda captures content and col by reference and is used only while the
    // constructor runs.
    auto divider = [&] {
        auto* line = new QFrame(content);
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
        col->addSpacing(8);
        col->addWidget(line);
        col->addSpacing(8);
    };

    // Which database Reset and Restore would erase.
    col->addWidget(new ModeBanner(m_scope, content));
    col->addWidget(_sectionHeader(QStringLiteral("Data Management"), QStringLiteral("▤")));
    // _settingsTile takes the subtitle before the title, the opposite of SettingsTile's own order,
    // so the long description comes third here.
    m_exportTile = _settingsTile(QStringLiteral("⤒"), theme::incomeGreen, QStringLiteral("Back up all data to a .xlsx file"),
                                 QStringLiteral("Export to Excel"), "exportTile");
    m_importTile = _settingsTile(QStringLiteral("⤓"), theme::blue, QStringLiteral("Merge data from a backup .xlsx file"),
                                 QStringLiteral("Import from Excel"), "importTile");
    m_restoreTile = _settingsTile(
        QStringLiteral("⟲"), theme::orange,
        QStringLiteral("Erase all data and restore from backup — use for crash recovery or device migration"),
        QStringLiteral("Reset & Restore from Excel"), "resetRestoreTile");
    // The reset tile is kept only as a local: it has no busy state, and rebuild never touches it.
    auto* resetAll = _settingsTile(QStringLiteral("🗑"), theme::expenseRed, QStringLiteral("Permanently erase all data from this device"),
                                   QStringLiteral("Reset All Data"), "resetAllTile");
    for (QWidget* w : {static_cast<QWidget*>(m_exportTile), static_cast<QWidget*>(m_importTile),
                       static_cast<QWidget*>(m_restoreTile), static_cast<QWidget*>(resetAll)})
        col->addWidget(w);
    auto* backups = _settingsTile(QStringLiteral("⧉"), kIndigo,
                                  QStringLiteral("Copies of the books taken each day, on closing and before every "
                                                 "change — go back to one"),
                                  QStringLiteral("Backups"), "backupsTile");
    col->addWidget(backups);
    // The screen's own context is handed to the pushed page, so Backups and History see the same
    // scope and navigator as this screen.
    connect(backups, &SettingsTile::tapped, this, [this, ctx] { navigator().push(new BackupsScreen(ctx)); });
    auto* history = _settingsTile(QStringLiteral("☰"), kIndigo,
                                  QStringLiteral("Every change of the books, who made it where and when — "
                                                 "bring back a deleted record, close a period"),
                                  QStringLiteral("History"), "historyTile");
    col->addWidget(history);
    connect(history, &SettingsTile::tapped, this, [this, ctx] { navigator().push(createHistoryScreen(ctx)); });
    divider();

    col->addWidget(_sectionHeader(QStringLiteral("Transaction Management"), QStringLiteral("≣")));
    m_overwriteTile = _settingsTile(
        QStringLiteral("⇄"), theme::orange,
        QStringLiteral("Replace all Account Heads & Transactions from backup — donor data untouched"),
        QStringLiteral("Overwrite Transactions"), "overwriteTile");
    m_appendTile = _settingsTile(QStringLiteral("≡+"), kTeal,
                                 QStringLiteral("Add new records from backup across all tables — skips duplicates, "
                                                "existing data untouched. Use for migration or adding data in batches."),
                                 QStringLiteral("Append from Excel"), "appendTile");
    col->addWidget(m_overwriteTile);
    col->addWidget(m_appendTile);
    divider();

    col->addWidget(_sectionHeader(QStringLiteral("App Info"), QStringLiteral("ℹ")));
    // Passing false makes the version tile inert: it gets no focus, no chevron, and nothing is
    // connected to it.
    col->addWidget(_settingsTile(QStringLiteral("ℹ"), theme::grey, QStringLiteral("Quenvale v1.0.0"), QStringLiteral("Version"),
                                 "versionTile", false));
    col->addStretch(1);

    connect(m_exportTile, &SettingsTile::tapped, this, [this] { _exportToExcel(); });
    // Each of the four import tiles calls importWith with its mode and its own tile, so the
    // percentage appears on the tile that was tapped even though all four turn busy.
    connect(m_importTile, &SettingsTile::tapped, this, [this] { importWith(ImportMode::Merge, m_importTile); });
    connect(m_restoreTile, &SettingsTile::tapped, this, [this] { importWith(ImportMode::Restore, m_restoreTile); });
    connect(resetAll, &SettingsTile::tapped, this, [this] { _resetAllData(); });
    connect(m_overwriteTile, &SettingsTile::tapped, this, [this] { importWith(ImportMode::Overwrite, m_overwriteTile); });
    connect(m_appendTile, &SettingsTile::tapped, this, [this] { importWith(ImportMode::Append, m_appendTile); });
}

// A section header is the icon followed by the uppercased title in bold 12 px grey with 1.1 px
// letter spacing, the title taking the row's spare width.
QWidget* SettingsScreen::_sectionHeader(const QString& title, const QString& icon)
{
    auto* w = new QWidget(this);
    w->setObjectName(QStringLiteral("sectionHeader"));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(4, 8, 4, 4);
    auto* i = new QLabel(icon, w);
    i->setStyleSheet(QStringLiteral("color: %1; font-size: 18px;").arg(theme::grey.name()));
    row->addWidget(i);
    auto* t = new QLabel(title.toUpper(), w);
    t->setObjectName(QStringLiteral("sectionTitle"));
    QFont f = t->font();
    f.setPixelSize(12);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    t->setFont(f);
    t->setStyleSheet(QStringLiteral("color: %1;").arg(theme::grey.name()));
    row->addWidget(t, 1);
    return w;
}

// The object name is what identifies each tile among the screen's children, since most tiles are
// not kept in fields.
SettingsTile* SettingsScreen::_settingsTile(const QString& icon, const QColor& color, const QString& subtitle,
                                            const QString& title, const char* objectName, bool actionable)
{
    auto* tile = new SettingsTile(icon, color, title, subtitle, actionable, this);
    tile->setObjectName(QLatin1String(objectName));
    return tile;
}

void SettingsScreen::_showResult(const QColor& color, const QString& icon, const QString& message, const QString& title)
{
    // Opened and left to the user; the screen does not wait for "OK".
    resultDialog(this, {.title = title, .message = message, .color = color, .icon = icon});
}

// Export and import are tracked separately: the export tile follows _isExporting, and the four
// import tiles follow _isImporting together, so while any import runs none of the four accepts a
// tap.
void SettingsScreen::rebuild()
{
    m_exportTile->setBusy(_isExporting);
    for (SettingsTile* t : {m_importTile, m_restoreTile, m_overwriteTile, m_appendTile})
        t->setBusy(_isImporting);
}

// The callback works out a whole percentage and hands it to the UI thread. The total is clamped to
// at least 1, so for example 3 of 8 gives 300 / 8 = 37, and a total of 0 gives done * 100 instead
// of a division by zero; the 64-bit product keeps large counts from overflowing.
BackupProgress SettingsScreen::progressOn(SettingsTile* tile)
{
    // Reported on the database's worker; shown on this thread if the tile still exists.
    QPointer<SettingsTile> target(tile);
    return [target](qint64 done, qint64 total) {
        const int percent = int(done * 100 / std::max<qint64>(total, 1));
        // Queued on qApp, the update runs in the application's event loop; the QPointer and isBusy
        // checks drop reports that arrive after the tile was deleted or its job ended.
        QMetaObject::invokeMethod(
            qApp,
            [target, percent] {
                if (target && target->isBusy())
                    target->setProgress(QStringLiteral("%1 %").arg(percent));
            },
            Qt::QueuedConnection);
    };
}

// When the awaited export returns no path and throws nothing, no dialog is shown; the flag is
// still cleared and the tile still restored.
QCoro::Task<> SettingsScreen::_exportToExcel()
{
    if (_isExporting)
        co_return;
    _isExporting = true;
    rebuild();
    // The screen may be closed and deleted while the export is awaited; the QPointer lets the
    // coroutine notice that on resumption and return without touching any member.
    QPointer self(this);
    std::optional<QString> path;
    QString failure;
    bool failed = false;
    try {
        // Creating the task inside the try lets an exception thrown either when the call starts or
        // when its result is awaited end up in the failure text.
        auto exporting = ExcelService::exportAllTables(m_scope.database(), progressOn(m_exportTile));
        path = co_await exporting;
    } catch (const std::exception& e) {
        failed = true;
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (failed)
        _showResult(kResultRed, kError, failure, QStringLiteral("Export Failed"));
    else if (path)
        _showResult(kResultGreen, kCheck, QStringLiteral("Backup saved to:\n") + *path, QStringLiteral("Export Successful"));
    _isExporting = false;
    rebuild();
}

QCoro::Task<> SettingsScreen::runImportFlow(ImportFlow flow)
{
    if (_isImporting)
        co_return;
    QPointer self(this);
    auto asking = confirmDialog(this, flow.confirm);
    const bool yes = co_await asking;
    // The flag is checked again after the dialog, because another import may have started while
    // the question was open.
    if (!self || !yes || _isImporting)
        co_return;
    _isImporting = true;
    rebuild();

    std::optional<ImportResult> result;
    QString failure;
    bool failed = false;
    try {
        books::Books& books = m_scope.books();
        // The progress callback is bound to the tile that was tapped, so the percentage shows on
        // that tile.
        const BackupProgress progress = progressOn(flow.tile);
        auto importing = ExcelService::pickAndImport(books, flow.mode, progress);
        result = co_await importing;
    } catch (const std::exception& e) {
        failed = true;
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (failed) {
        _showResult(kResultRed, kError, failure, flow.failureTitle);
    } else if (result) {
        // The message grows in a fixed order: summary, at most 10 errors, at most 10 warnings, the
        // mode's closing line only on a clean run, then any notes. For example, 14 errors and 2
        // warnings list the first 10 errors and both warnings, omit the closing line, and use the
        // orange dialog.
        QString message = result->summary();
        if (result->hasErrors())
            message += QStringLiteral("\n\nErrors:\n") + result->errors.mid(0, kListedErrors).join(QLatin1Char('\n'));
        if (!result->warnings.isEmpty())
            message += QStringLiteral("\n\nWarnings:\n") + result->warnings.mid(0, kListedErrors).join(QLatin1Char('\n'));
        // Rows passed over or changed on the way in are no plain success: the treasurer should
        // read the warnings, and "all data has been restored" would not be true.
        const bool clean = !result->hasErrors() && result->warnings.isEmpty();
        if (clean)
            message += flow.closing;
        if (!result->notes.isEmpty())
            message += QStringLiteral("\n\n") + result->notes.join(QLatin1Char('\n'));
        if (!clean)
            _showResult(kResultOrange, kWarning, message, flow.warningTitle);
        else
            _showResult(kResultGreen, kCheck, message, flow.successTitle);
    }
    // The flags are cleared only when the screen still exists; a deleted screen is never rebuilt.
    _isImporting = false;
    rebuild();
}

namespace {

// The questions and result titles of the four ways to bring a workbook in.
struct ImportWay {
    // The mode is the key that importWay searches the table by.
    ImportMode mode;
    const char* word; // "Import" → "Import Successful", "Import Failed", …
    ConfirmOptions confirm;
    // Appended to the result only when the run had neither errors nor warnings; Merge and Append
    // leave it empty, so they add nothing.
    const char* closing;
};

// A linear search over the four entries; a mode not in the table gets the Merge entry, its first.
const ImportWay& importWay(ImportMode mode)
{
    // The table is built once, on the first call, and lives for the rest of the program; Append is
    // the one entry not marked destructive and without a closing line.
    static const ImportWay ways[] = {
        {ImportMode::Merge, "Import",
         {.title = QStringLiteral("Import from Excel"),
          .message = QStringLiteral("This will merge data from the backup file into the current database.\n\n"
                                    "Existing records with the same ID will be overwritten.\nNew records will be "
                                    "added.\n\nIt is recommended to export a backup first before importing."),
          .confirmText = QStringLiteral("Proceed with Import"),
          .confirmColor = theme::orange,
          .destructive = true},
         ""},
        {ImportMode::Restore, "Restore",
         {.title = QStringLiteral("Reset & Restore"),
          .message = QStringLiteral("This will ERASE ALL current data and replace it with the selected backup "
                                    "file.\n\nUse this for:\n  • Recovering from a system crash\n  • Migrating to "
                                    "a new device\n\nThis action CANNOT be undone.\n\nMake sure you have selected "
                                    "the correct backup file."),
          .confirmText = QStringLiteral("Erase & Restore"),
          .confirmColor = theme::expenseRed,
          .icon = kWarning,
          .iconColor = theme::expenseRed,
          .destructive = true},
         "\n\nAll data has been restored from backup."},
        {ImportMode::Overwrite, "Overwrite",
         {.title = QStringLiteral("Overwrite Transactions"),
          .message = QStringLiteral("This will DELETE all current Account Heads and Transactions and replace "
                                    "them with those from the selected backup file.\n\nDonor records, Regions "
                                    "and Relationships are NOT affected.\n\nThis action CANNOT be undone."),
          .confirmText = QStringLiteral("Overwrite"),
          .confirmColor = theme::orange,
          .icon = QStringLiteral("⇄"),
          .iconColor = theme::orange,
          .destructive = true},
         "\n\nAccount Heads and Transactions replaced from backup."},
        {ImportMode::Append, "Append",
         {.title = QStringLiteral("Append Transactions"),
          .message = QStringLiteral(
              "This will ADD new Account Heads and Transactions from the selected backup file.\n\nRecords that "
              "already exist (matched by ID) will be skipped — no duplicates will be created.\n\nIdeal for "
              "importing historical data from MySQL or adding transactions from another period.\n\nExisting "
              "data is NOT deleted."),
          .confirmText = QStringLiteral("Append"),
          .confirmColor = kTeal,
          .icon = QStringLiteral("≡+"),
          .iconColor = kTeal},
         ""},
    };
    for (const ImportWay& way : ways) {
        if (way.mode == mode)
            return way;
    }
    return ways[0];
}

} // namespace

// importWith uses no co_await itself; it turns the table entry into an ImportFlow and returns
// runImportFlow's task. The flow is passed by value, so the coroutine keeps its own copy. For
// Restore the titles become "Restore Successful", "Restore Completed with Warnings" and "Restore
// Failed".
QCoro::Task<> SettingsScreen::importWith(ImportMode mode, SettingsTile* tile)
{
    const ImportWay& way = importWay(mode);
    const QString word = QString::fromUtf8(way.word);
    return runImportFlow({
        .confirm = way.confirm,
        .mode = mode,
        .tile = tile,
        .successTitle = word + QStringLiteral(" Successful"),
        .warningTitle = word + QStringLiteral(" Completed with Warnings"),
        .failureTitle = word + QStringLiteral(" Failed"),
        .closing = QString::fromUtf8(way.closing),
    });
}

// Reset asks twice and sets no busy flag, so no tile changes while the tables are erased; each
// await is followed by a check that the screen still exists.
QCoro::Task<> SettingsScreen::_resetAllData()
{
    QPointer self(this);
    auto first = confirmDialog(
        this, {.title = QStringLiteral("Reset All Data"),
               .message = QStringLiteral("This will permanently delete ALL data including:\n\n  • All transactions\n  • All "
                                         "donors and family members\n  • All account heads, regions, relationships\n\nThis "
                                         "action CANNOT be undone."),
               .confirmText = QStringLiteral("Yes, Delete Everything"),
               .confirmColor = theme::expenseRed,
               .icon = QStringLiteral("🗑"),
               .iconColor = theme::expenseRed,
               .destructive = true});
    // The dialog's answer is awaited first; only a "yes" goes on to the existence check, and
    // either a "no" or a deleted screen ends the reset.
    if (!co_await first || !self)
        co_return;
    auto second = confirmDialog(this, {.title = QStringLiteral("Are you absolutely sure?"),
                                       .message = QStringLiteral("All data will be permanently erased. This cannot be undone."),
                                       .confirmText = QStringLiteral("Delete All Data"),
                                       .confirmColor = theme::expenseRed,
                                       .destructive = true});
    if (!co_await second || !self)
        co_return;
    QString failure;
    bool failed = false;
    try {
        // Reset goes through the books object rather than the database, the same object the import
        // flows use.
        auto erasing = ExcelService::resetAllTables(m_scope.books(), books::Source::settings());
        co_await erasing;
    } catch (const std::exception& e) {
        failed = true;
        failure = QString::fromUtf8(e.what());
    }
    // A reset that finishes after the screen has closed shows no dialog, whether it succeeded or
    // failed.
    if (!self)
        co_return;
    if (failed)
        _showResult(kResultRed, kError, failure, QStringLiteral("Reset Failed"));
    else
        _showResult(kResultGreen, kCheck, QStringLiteral("All data has been erased."), QStringLiteral("Reset Complete"));
}
