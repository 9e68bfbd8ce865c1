#pragma once

#include "providers/global_settings.h"

#include <QCoroTask>
#include <QFrame>
#include <functional>

class GlobalSettingsNotifier;
class QLabel;
class QPushButton;

// "Set Accounting Period:" with a start box and an end box; each opens the date picker and hands
// the new period to onPeriodChanged, which the bar awaits. No start ≤ end check is made.
class AccountingPeriodBar : public QFrame {
    Q_OBJECT
public:
    using PeriodChanged = std::function<QCoro::Task<>(QDateTime start, QDateTime end)>;
    AccountingPeriodBar(const GlobalSettings& settings, PeriodChanged onPeriodChanged,
                        QWidget* parent = nullptr);

    void setSettings(const GlobalSettings& settings);
    QPushButton* startBox() const { return m_start; }
    QPushButton* endBox() const { return m_end; }

    // What a tap on a box does.
    QCoro::Task<> pickDate(bool startBox);

private:
    GlobalSettings m_settings;
    PeriodChanged m_onPeriodChanged;
    QPushButton* m_start;
    QPushButton* m_end;
};

// Keeps the period chosen on a period bar. When it cannot be saved, a snack on `screen` says why
// and false comes back.
bool savePeriod(QWidget* screen, GlobalSettingsNotifier& settings, const QDateTime& start,
                const QDateTime& end);
