#pragma once

#include "database/rows.h"
#include "providers/global_settings.h"
#include "widgets/empty_page.h"

#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppDatabase;
class AccountingPeriodBar;
class AppScope;
class QLabel;
class QPushButton;
class QWidget;
struct ReportDefinition;

// The reports menu: which database the reports read, the report buttons, the two prompts,
// and a busy overlay while one report is being made. Reading and layout run off the UI thread.
class ReportsScreen : public ScreenPage {
    Q_OBJECT
public:
    ReportsScreen(AppScope& scope, PageNavigator& navigator, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    const std::vector<QPushButton*>& reportButtons() const { return m_buttons; }

    // Runs one report under the busy flag; a failure becomes the red snack bar.
    QCoro::Task<> _run(std::function<QCoro::Task<>()> action);
    // The donor code prompt: a whole number, or nothing.
    QCoro::Task<std::optional<qint64>> _askDonorCode();
    // The answer of a donor code prompt that may be left empty: no code means every donor.
    struct DonorChoice {
        std::optional<qint64> code;
    };
    // The prompt of a report for one donor or for all; nothing when cancelled.
    QCoro::Task<std::optional<DonorChoice>> _askDonorOrAll(const ReportDefinition& report);
    struct RegionAndHead {
        QString regionCode;
        QString headId;
    };
    // The region and head prompt.
    QCoro::Task<std::optional<RegionAndHead>> _askRegionAndHead();
    // The heads that have vouchers from donors of the region, by name (character codes).
    static std::vector<AccountHead> _filteredHeads(const std::optional<QString>& regionCode,
                                                   const std::vector<AccountHead>& heads,
                                                   const std::vector<Donor>& donors,
                                                   const std::vector<Transaction>& vouchers);

signals:
    // A report run has finished (with or without a document or an error).
    void runFinished();

private:
    void rebuild();
    void setBusy(bool busy);
    QCoro::Task<> press(const ReportDefinition& report);
    // The donor code dialog of both prompts; an empty field is an answer only when emptyText
    // (what empty means) is given.
    QCoro::Task<std::optional<DonorChoice>> askDonor(const QString& title, const QString& question,
                                                     const QString& emptyText);
    // Whether a donor has the code, saying "Donor code not found." when none has; true when the
    // look-up itself fails, so that the report runs and reports the failure.
    QCoro::Task<bool> donorKnown(qint64 code);
    // "Donations List (CSV)": asks where, then writes the period's list there.
    QCoro::Task<> saveDonationsList();

    AppScope& m_scope;
    GlobalSettings m_settings;
    std::shared_ptr<AppDatabase> m_db;
    bool m_busy = false;
    QLabel* m_orgName = nullptr;
    AccountingPeriodBar* m_periodBar = nullptr;
    QWidget* m_overlay = nullptr;
    std::vector<QPushButton*> m_buttons;
};
