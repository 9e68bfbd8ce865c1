/*
 * Shows the reports screen: a centred column with a tile for each report definition except voucher
 * reports, a CSV export button and a back link. A tile press goes through press(), which may first
 * run a prompt dialog and check that the entered donor exists. It then hands generation to _run(),
 * which shows the busy overlay, disables every button and turns any exception into a red snack.
 * m_busy guards against a second run, and m_settings and m_db are snapshots refreshed by rebuild()
 * whenever the settings or database mode change. Every coroutine copies what it needs before
 * awaiting and checks a QPointer to the screen after each await, since the screen may be destroyed
 * meanwhile.
 */
#include "screens/reports_screen.h"

#include "books/reads.h"
#include "providers/app_scope.h"
#include "screens/home_period_bar.h"
#include "screens/mode_banner.h"
#include "screens/report_icons.h"
#include "platform/clock.h"
#include "platform/durable_files.h"
#include "platform/file_dialogs.h"
#include "platform/protected_files.h"
#include "services/receipt_report.h"
#include "services/report_builders.h"
#include "services/report_service.h"
#include "widgets/app_bar.h"
#include "widgets/dialogs.h"
#include "widgets/form_checks.h"
#include "widgets/signal_or_gone.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QColor kErrorRed(0xF4, 0x43, 0x36);
const QColor kDarkPurple(0x4A, 0x14, 0x8C);

// A turning arc: the circular progress indicator of the busy card.
class Spinner : public QWidget {
public:
    // The timer is a child of the spinner, so it stops when the spinner is destroyed. Each 80 ms
    // tick turns the arc by 30 degrees, which makes a full turn in 12 ticks, just under a second.
    explicit Spinner(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(36, 36);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
        timer->start(80);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::primary, 4, Qt::SolidLine, Qt::RoundCap));
        // Qt's arc angles are in sixteenths of a degree. Negating the growing angle moves the
        // start clockwise, and the 270-degree sweep leaves a quarter-turn gap that shows the
        // motion.
        p.drawArc(QRectF(4, 4, 28, 28), -m_angle * 16, 270 * 16);
    }

private:
    int m_angle = 0;
};

// Keeps the overlay over the whole body.
class CoverFilter : public QObject {
public:
    CoverFilter(QWidget* cover, QObject* parent)
        : QObject(parent)
        , m_cover(cover)
    {
    }
    // The filter returns false so the body still handles its own resize after the overlay has been
    // stretched to match.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_cover->setGeometry(static_cast<QWidget*>(watched)->rect());
        return false;
    }

private:
    QWidget* m_cover;
};

QPushButton* filledButton(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: white; border-radius: 4px; padding: 6px 14px; }"
            "QPushButton:disabled { background: #BDBDBD; color: #EEEEEE; }")
            .arg(kDarkPurple.name()));
    return b;
}

// The prompts' closing row: a flat "Cancel" and the purple "Generate", on the right.
std::pair<QPushButton*, QPushButton*> addCancelAndGenerate(QWidget* dialog, QVBoxLayout* column)
{
    // The stretch pushes both buttons to the right edge.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    auto* generate = filledButton(QStringLiteral("Generate"), "generateButton", dialog);
    // Enter in the prompt generates, as the button does; it never falls through to "Cancel".
    generate->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(generate);
    column->addLayout(buttons);
    return {cancel, generate};
}

// Opens the dialog and waits until it closes, then drops it. The dialog is not deleted on close:
// the awaited signal arrives queued, and a dialog already deleted would never deliver it. A
// dialog destroyed with the screen ends the wait too, as a cancel.
QCoro::Task<> untilClosed(QPointer<QDialog> dlg)
{
    // open() shows the dialog window-modal without blocking, so the event loop and this
    // coroutine's caller keep running while the wait is pending.
    dlg->open();
    co_await signalOrGone(dlg.data(), &QDialog::finished);
    // A dialog already destroyed with its parent must not be touched again.
    if (dlg)
        dlg->deleteLater();
}

// Makes the report and hands it off. A report with nothing to print (a donor who gave nothing in
// the period) hands nothing off and gives the reason instead.
QCoro::Task<QString> generate(ReportRequest request, std::shared_ptr<AppDatabase> db,
                              GlobalSettings s, books::Books* issuer)
{
    // A failure in building or handing off propagates to the caller, which for tiles is _run(). An
    // empty returned string means the report was handed off.
    auto building = ReportService::build(request, std::move(db), std::move(s));
    BuiltReport built = co_await std::move(building);
    if (!built.pdf)
        co_return built.whyNone.isEmpty() ? QStringLiteral("There is nothing to print.")
                                          : built.whyNone;
    auto handing = ReportService::handOff(std::move(built), std::move(request), issuer);
    co_await std::move(handing);
    co_return QString();
}

} // namespace

ReportsScreen::ReportsScreen(AppScope& scope, PageNavigator& navigator, QWidget* parent)
    : ScreenPage(navigator, QStringLiteral("Reports"), parent)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("reportsScreen"));
    auto* bodyLayout = bodyColumn();
    auto* scroll = new QScrollArea(body());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bodyLayout->addWidget(scroll);

    auto* content = new QWidget(scroll);
    auto* outer = new QHBoxLayout(content);
    outer->addStretch(1);
    auto* column = new QWidget(content);
    // The stretches on both sides centre the column, which keeps between 320 and 560 pixels wide.
    column->setMaximumWidth(560);
    column->setMinimumWidth(320);
    outer->addWidget(column, 4);
    outer->addStretch(1);
    scroll->setWidget(content);

    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(16, 24, 16, 24);
    col->setSpacing(10);
    m_orgName = new QLabel(column);
    m_orgName->setObjectName(QStringLiteral("orgName"));
    m_orgName->setAlignment(Qt::AlignCenter);
    m_orgName->setTextFormat(Qt::PlainText);
    m_orgName->setWordWrap(true);
    QFont orgFont = m_orgName->font();
    orgFont.setBold(true);
    orgFont.setPointSize(orgFont.pointSize() + 6);
    m_orgName->setFont(orgFont);
    col->addWidget(m_orgName);
    auto* subtitle = new QLabel(QStringLiteral("Reports"), column);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setStyleSheet(QStringLiteral("color: #757575;"));
    col->addWidget(subtitle);
    col->addWidget(new ModeBanner(scope, column));
    // The period the reports cover, changeable here as on the home screen.
    m_periodBar = new AccountingPeriodBar(
        scope.settings(),
        [this](QDateTime start, QDateTime end) -> QCoro::Task<> {
            savePeriod(this, m_scope.globalSettings(), start, end);
            co_return;
        },
        column);
    col->addWidget(m_periodBar);
    col->addSpacing(6);

    // Tiles follow the definitions' order, and each tile's click calls press() with its own
    // definition.
    for (const ReportDefinition& report : reportDefinitions()) {
        // A voucher's report is made from the voucher where it is shown, not from a tile.
        if (report.prompt == ReportPrompt::Voucher)
            continue;
        auto* b =
            new QPushButton(reportIcon(report.icon), QString::fromUtf8(report.tileLabel), column);
        b->setObjectName(QLatin1String(report.tileName));
        b->setIconSize(QSize(22, 22));
        b->setMinimumHeight(44);
        b->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: %1; color: white; border-radius: 6px; text-align: left;"
                " padding: 8px 16px; font-weight: bold; }"
                "QPushButton:disabled { background: #B39DDB; color: #F3E5F5; }")
                .arg(theme::primary.name()));
        connect(b, &QPushButton::clicked, this, [this, &report] { press(report); });
        m_buttons.push_back(b);
        col->addWidget(b);
    }
    // Not a PDF: the list for the tax return, saved where the treasurer says.
    auto* csv = new QPushButton(reportIcon(ReportIcon::NumberedList),
                                QStringLiteral("Donations List (CSV)"), column);
    csv->setIconSize(QSize(22, 22));
    csv->setObjectName(QStringLiteral("donationsCsvButton"));
    csv->setMinimumHeight(44);
    // The CSV button copies the last tile's style, which needs at least one non-voucher report
    // among the definitions.
    csv->setStyleSheet(m_buttons.back()->styleSheet());
    connect(csv, &QPushButton::clicked, this, [this] { saveDonationsList(); });
    // The button is kept with the tiles so that setBusy() disables it during a run as well.
    m_buttons.push_back(csv);
    col->addWidget(csv);
    col->addSpacing(6);
    auto* back = new QPushButton(QStringLiteral("← Back to Home"), column);
    back->setObjectName(QStringLiteral("backHomeButton"));
    back->setAccessibleName(QStringLiteral("Back to Home"));
    back->setFlat(true);
    back->setStyleSheet(QStringLiteral("color: %1;").arg(theme::primary.name()));
    connect(back, &QPushButton::clicked, this, &ScreenPage::close);
    col->addWidget(back, 0, Qt::AlignHCenter);
    col->addStretch(1);

    // The busy overlay: a dark veil over the body with a card in its middle.
    m_overlay = new QWidget(body());
    m_overlay->setObjectName(QStringLiteral("busyOverlay"));
    m_overlay->setAttribute(Qt::WA_StyledBackground, true);
    m_overlay->setStyleSheet(QStringLiteral("#busyOverlay { background: rgba(0, 0, 0, 120); }"));
    auto* veil = new QVBoxLayout(m_overlay);
    auto* card = new QFrame(m_overlay);
    card->setObjectName(QStringLiteral("busyCard"));
    card->setStyleSheet(QStringLiteral("#busyCard { background: white; border-radius: 8px; }"));
    auto* cardRow = new QVBoxLayout(card);
    cardRow->setContentsMargins(32, 24, 32, 24);
    cardRow->addWidget(new Spinner(card), 0, Qt::AlignHCenter);
    auto* busyText = new QLabel(QStringLiteral("Generating PDF…"), card);
    busyText->setObjectName(QStringLiteral("busyText"));
    cardRow->addWidget(busyText, 0, Qt::AlignHCenter);
    veil->addWidget(card, 0, Qt::AlignCenter);
    // The filter is parented to the overlay, so it is deleted along with it.
    body()->installEventFilter(new CoverFilter(m_overlay, m_overlay));
    m_overlay->hide();

    connect(&scope.globalSettings(), &GlobalSettingsNotifier::changed, this,
            &ReportsScreen::rebuild);
    connect(&scope.dbMode(), &DbModeNotifier::modeChanged, this, &ReportsScreen::rebuild);
    rebuild();
}

void ReportsScreen::rebuild()
{
    // These snapshots are what later presses copy. Reapplying the current busy state keeps the
    // buttons disabled during a run and refits the overlay.
    m_settings = m_scope.settings();
    m_db = m_scope.database();
    m_orgName->setText(m_settings.orgName);
    m_periodBar->setSettings(m_settings);
    setBusy(m_busy);
}

void ReportsScreen::setBusy(bool busy)
{
    m_busy = busy;
    for (auto* b : m_buttons)
        b->setEnabled(!busy);
    // The overlay is fitted here as well, because the cover filter only reacts to resizes that
    // happen after it was installed.
    m_overlay->setGeometry(body()->rect());
    m_overlay->setVisible(busy);
    if (busy)
        m_overlay->raise();
}

// A second call while busy returns at once and does nothing. Exceptions from the action never
// escape: they become an error snack. If the screen is gone when the action ends, nothing touches
// it, runFinished is not emitted and the busy state is left as it is.
QCoro::Task<> ReportsScreen::_run(std::function<QCoro::Task<>()> action)
{
    if (m_busy)
        co_return;
    QPointer<ReportsScreen> self(this);
    setBusy(true);
    QString failure;
    bool failed = false;
    try {
        auto task = action();
        co_await std::move(task);
    } catch (const std::exception& e) {
        failed = true;
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failed = true;
        failure = QStringLiteral("unknown error");
    }
    if (!self)
        co_return;
    if (failed)
        showSnack(this, QStringLiteral("Error generating report: ") + failure, kErrorRed);
    setBusy(false);
    emit runFinished();
}

QCoro::Task<> ReportsScreen::press(const ReportDefinition& report)
{
    if (m_busy)
        co_return;
    QPointer<ReportsScreen> self(this);
    // The database and settings are copied before any prompt, so the report uses the state at the
    // time of the press even if rebuild() runs while a dialog is open.
    auto db = m_db;
    const GlobalSettings s = m_settings;
    ReportRequest request{report.kind};
    switch (report.prompt) {
    case ReportPrompt::None:
        break;
    case ReportPrompt::DonorCode: {
        auto asking = _askDonorCode();
        const std::optional<qint64> code = co_await std::move(asking);
        // A cancelled prompt or a destroyed screen ends the press silently, with no run.
        if (!self || !code)
            co_return;
        auto checking = donorKnown(*code);
        // An unknown code ends the press here; donorKnown() has already shown the snack.
        if (!co_await std::move(checking) || !self)
            co_return;
        request.donorCode = *code;
        break;
    }
    case ReportPrompt::RegionAndHead: {
        auto asking = _askRegionAndHead();
        const std::optional<RegionAndHead> choice = co_await std::move(asking);
        if (!self || !choice)
            co_return;
        request.regionCode = choice->regionCode;
        request.headId = choice->headId;
        break;
    }
    case ReportPrompt::Voucher:
        co_return; // no tile asks for a voucher
    case ReportPrompt::DonorOrAll: {
        auto asking = _askDonorOrAll(report);
        const std::optional<DonorChoice> choice = co_await std::move(asking);
        if (!self || !choice)
            co_return;
        if (choice->code) {
            auto checking = donorKnown(*choice->code);
            if (!co_await std::move(checking) || !self)
                co_return;
            request.donorCode = *choice->code;
        }
        // With no code the request keeps its default donor code.
        break; // no code: every donor of the period (donorCode 0)
    }
    }
    QString whyNone;
    // whyNone is captured by reference. This holds because press() awaits the run before it
    // returns, so the variable lives in this coroutine's frame for the whole run.
    auto running = _run([this, db, s, request, &whyNone]() -> QCoro::Task<> {
        auto generating = generate(request, db, s, &m_scope.books());
        whyNone = co_await std::move(generating);
    });
    co_await std::move(running);
    // whyNone is filled only when generation finished without an exception. An empty value means
    // the report was handed off, so no snack is shown.
    if (self && !whyNone.isEmpty())
        showSnack(this, whyNone);
}

QCoro::Task<> ReportsScreen::saveDonationsList()
{
    if (m_busy)
        co_return;
    QPointer<ReportsScreen> self(this);
    // The suggested name carries today's date as yyyyMMdd, for example Donations_<yyyyMMdd>.csv.
    const QString suggested =
        QStringLiteral("Donations_%1.csv")
            .arg(Clock::current().today().toString(QStringLiteral("yyyyMMdd")));
    auto asking = FileDialogs::require().saveFile(QStringLiteral("Save Donations List"), suggested,
                                                  QStringLiteral("csv"));
    const std::optional<QString> path = co_await asking;
    if (!self || !path)
        co_return;
    auto db = m_db;
    const GlobalSettings s = m_settings;
    const QString target = *path;
    bool written = false;
    // Running inside _run() turns a refused target, a read failure or a write failure into the
    // error snack. Because the check runs first, nothing is read when the target is refused.
    auto running = _run([db, s, target, &written]() -> QCoro::Task<> {
        ProtectedFiles::checkOutput(target);
        auto reading = report_builders::donationGroupsOf(*db, s);
        const std::vector<DonationGroup> groups = co_await reading;
        writeFileDurably(target, donationsCsv(groups));
        // written becomes true only after the whole file is on disk, so the success snack never
        // follows a partial write.
        written = true;
    });
    co_await running;
    if (self && written)
        showSnack(this, QStringLiteral("Donations list saved: ") + target, theme::successGreen);
}

QCoro::Task<bool> ReportsScreen::donorKnown(qint64 code)
{
    QPointer<ReportsScreen> self(this);
    // A failed lookup is swallowed and counts as known, so the report still runs and any real
    // failure surfaces from generation instead.
    bool known = true;
    try {
        auto looking = books::reads::donorByCode(m_scope.books(), code);
        known = (co_await looking).has_value();
    } catch (const std::exception&) {
    }
    // A code of nobody would make no report at all; say so, as the entry form does.
    if (!known && self)
        showSnack(this, QStringLiteral("Donor code not found."));
    co_return known;
}

QCoro::Task<std::optional<qint64>> ReportsScreen::_askDonorCode()
{
    // The empty-text argument is empty, so a blank field keeps the dialog open and any choice that
    // comes back carries a code.
    auto asking = askDonor(QStringLiteral("Donor / Member Statement"),
                           QStringLiteral("Enter the Donor Code to generate the statement:"), {});
    const std::optional<DonorChoice> choice = co_await std::move(asking);
    if (!choice)
        co_return std::nullopt;
    co_return choice->code;
}

QCoro::Task<std::optional<ReportsScreen::DonorChoice>>
ReportsScreen::_askDonorOrAll(const ReportDefinition& report)
{
    const bool receipts = report.kind == ReportKind::Receipts;
    const QString title = QString::fromUtf8(report.tileLabel);
    const QString question =
        receipts ? QStringLiteral("Enter a Donor Code to print only that donor's receipts:")
                 : QStringLiteral("Enter a Donor Code to print only that donor's statement:");
    // Receipts without a donor are printed too when the field is empty.
    const QString empty =
        receipts ? QStringLiteral("Leave it empty for every donor of the accounting period, and "
                                  "every income voucher without a donor.")
                 : QStringLiteral("Leave it empty for every donor of the accounting period.");
    auto asking = askDonor(title, question, empty);
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<ReportsScreen::DonorChoice>>
ReportsScreen::askDonor(const QString& title, const QString& question, const QString& emptyText)
{
    QPointer<QDialog> dlg = new QDialog(this);
    dlg->setObjectName(QStringLiteral("donorCodeDialog"));
    dlg->setWindowTitle(title);
    auto* col = new QVBoxLayout(dlg);
    addDialogTitle(dlg, col, title);
    col->addWidget(new QLabel(question, dlg));
    auto* fieldLabel = new QLabel(QStringLiteral("Donor Code"), dlg);
    fieldLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme::primary.name()));
    col->addWidget(fieldLabel);
    auto* field = new QLineEdit(dlg);
    field->setObjectName(QStringLiteral("donorCodeField"));
    field->setPlaceholderText(emptyText.isEmpty() ? QStringLiteral("Donor Code, digits only")
                                                  : QStringLiteral("Empty for every donor"));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    form_checks::digitsOnly(field);
    fieldLabel->setBuddy(field);
    field->setStyleSheet(QStringLiteral(
        "QLineEdit { border: 1px solid #9E9E9E; border-radius: 4px; padding: 6px; }"));
    col->addWidget(field);
    if (!emptyText.isEmpty()) {
        auto* hint = new QLabel(emptyText, dlg);
        hint->setObjectName(QStringLiteral("donorCodeHint"));
        hint->setWordWrap(true);
        hint->setStyleSheet(QStringLiteral("color: #757575;"));
        col->addWidget(hint);
    }
    const auto [cancel, generate] = addCancelAndGenerate(dlg, col);

    // The result lives in a shared_ptr so the click handler's copy and this coroutine see the same
    // value, whichever finishes first.
    auto result = std::make_shared<std::optional<DonorChoice>>();
    connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    const bool emptyAllowed = !emptyText.isEmpty();
    // The text is trimmed first, so " 0042 " gives 42. When empty is allowed, a blank field gives
    // a choice without a code. Text that does not parse as a qint64, such as a number too large
    // for it, leaves the dialog open and the result unset.
    const auto tryGenerate = [d = dlg.data(), field, result, emptyAllowed] {
        const QString text = field->text().trimmed();
        if (text.isEmpty() && emptyAllowed) {
            *result = DonorChoice{};
            d->accept();
            return;
        }
        bool ok = false;
        const qint64 code = text.toLongLong(&ok);
        if (!ok)
            return; // not a whole number: the dialog stays open
        *result = DonorChoice{code};
        d->accept();
    };
    connect(generate, &QPushButton::clicked, dlg, tryGenerate);
    field->setFocus();
    // Cancel or closing the window leaves the result empty, which returns nullopt.
    co_await untilClosed(dlg);
    co_return *result;
}

// Returns the heads that have at least one voucher whose member is a donor of the region, sorted
// by name. The stable sort keeps the input order for equal names. No region gives an empty list.
// For example, with donors d1 and d2 in region N and vouchers (d1, h3) and (x, h1), only h3 is
// returned.
std::vector<AccountHead> ReportsScreen::_filteredHeads(const std::optional<QString>& regionCode,
                                                       const std::vector<AccountHead>& heads,
                                                       const std::vector<Donor>& donors,
                                                       const std::vector<Transaction>& vouchers)
{
    if (!regionCode)
        return {};
    QSet<QString> donorIds;
    for (const auto& d : donors)
        if (d.regionCode == *regionCode)
            donorIds.insert(d.id);
    QSet<QString> headIds;
    for (const auto& v : vouchers)
        if (v.memberId && donorIds.contains(*v.memberId))
            headIds.insert(v.headId);
    std::vector<AccountHead> out;
    for (const auto& h : heads)
        if (headIds.contains(h.id))
            out.push_back(h);
    std::stable_sort(out.begin(), out.end(), [](const AccountHead& a, const AccountHead& b) {
        return a.headName < b.headName;
    });
    return out;
}

QCoro::Task<std::optional<ReportsScreen::RegionAndHead>> ReportsScreen::_askRegionAndHead()
{
    QPointer<ReportsScreen> self(this);
    using Lists = books::queries::RegionHeadChoices;
    auto reading = books::reads::regionHeadChoices(m_scope.books());
    Lists lists;
    // All four lists are read once before the dialog opens. A read error shows the red snack and
    // opens no dialog.
    try {
        lists = co_await reading;
    } catch (const std::exception& e) {
        if (self)
            showSnack(this,
                      QStringLiteral("Error generating report: ") + QString::fromUtf8(e.what()),
                      kErrorRed);
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    // The lists are shared, so every copy of showHeads made by the by-value capture reads the same
    // data.
    auto data = std::make_shared<Lists>(std::move(lists));

    QPointer<QDialog> dlg = new QDialog(this);
    dlg->setObjectName(QStringLiteral("regionHeadDialog"));
    dlg->setWindowTitle(QStringLiteral("Account Head Ledger for a Region"));
    dlg->setMinimumWidth(420);
    auto* col = new QVBoxLayout(dlg);
    addDialogTitle(dlg, col, QStringLiteral("Account Head Ledger for a Region"));
    auto* regionLabel = new QLabel(QStringLiteral("Region"), dlg);
    col->addWidget(regionLabel);
    auto* regionBox = new QComboBox(dlg);
    regionBox->setObjectName(QStringLiteral("regionCombo"));
    regionLabel->setBuddy(regionBox);
    for (const auto& r : data->regions)
        regionBox->addItem(r.regionName + QStringLiteral(" (") + r.regionCode + QLatin1Char(')'),
                           r.regionCode);
    col->addWidget(regionBox);
    auto* headLabel = new QLabel(dlg);
    headLabel->setObjectName(QStringLiteral("headLabel"));
    col->addWidget(headLabel);
    auto* headBox = new QComboBox(dlg);
    headBox->setObjectName(QStringLiteral("headCombo"));
    headLabel->setBuddy(headBox);
    col->addWidget(headBox);
    auto* notice = new QFrame(dlg);
    notice->setObjectName(QStringLiteral("noDonorNotice"));
    notice->setStyleSheet(QStringLiteral(
        "#noDonorNotice { background: #FFF3E0; border: 1px solid #FFB74D; border-radius: 4px; }"));
    auto* noticeRow = new QHBoxLayout(notice);
    auto* noticeIcon = new QLabel(QStringLiteral("ⓘ"), notice);
    noticeIcon->setStyleSheet(QStringLiteral("color: #FB8C00; font-size: 16px;"));
    auto* noticeText =
        new QLabel(QStringLiteral("No donor-linked transactions found for this region."), notice);
    noticeText->setObjectName(QStringLiteral("noDonorNoticeText"));
    noticeText->setWordWrap(true);
    noticeText->setStyleSheet(QStringLiteral("color: #EF6C00;"));
    noticeRow->addWidget(noticeIcon);
    noticeRow->addWidget(noticeText, 1);
    col->addWidget(notice);
    const auto [cancel, generate] = addCancelAndGenerate(dlg, col);

    // Rebuilds the head list for the selected region; the first candidate is selected.
    const auto showHeads = [=] {
        const std::optional<QString> region =
            regionBox->currentIndex() < 0
                ? std::nullopt
                : std::optional<QString>(regionBox->currentData().toString());
        const auto candidates = _filteredHeads(region, data->heads, data->donors, data->vouchers);
        headBox->clear();
        for (const auto& h : candidates)
            headBox->addItem(h.headName, h.id);
        const bool any = !candidates.empty();
        headLabel->setText(
            QStringLiteral("Account Head (%1 with donor transactions)").arg(candidates.size()));
        headLabel->setVisible(any);
        headBox->setVisible(any);
        notice->setVisible(!any);
        generate->setEnabled(headBox->currentIndex() >= 0);
    };
    // The connections use the dialog as their context, so they are dropped when it is deleted.
    connect(regionBox, &QComboBox::currentIndexChanged, dlg, showHeads);
    connect(headBox, &QComboBox::currentIndexChanged, dlg,
            [headBox, generate] { generate->setEnabled(headBox->currentIndex() >= 0); });
    showHeads();

    auto result = std::make_shared<std::optional<RegionAndHead>>();
    connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    // The indices are checked again at the click, and a missing choice leaves the dialog open with
    // the result unset.
    connect(generate, &QPushButton::clicked, dlg, [d = dlg.data(), regionBox, headBox, result] {
        if (regionBox->currentIndex() < 0 || headBox->currentIndex() < 0)
            return;
        *result =
            RegionAndHead{regionBox->currentData().toString(), headBox->currentData().toString()};
        d->accept();
    });
    // Cancel or closing the window leaves the result empty, which returns nullopt.
    co_await untilClosed(dlg);
    co_return *result;
}
