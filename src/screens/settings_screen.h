#pragma once

#include "screens/screen_factory.h"
#include "services/excel_service.h"
#include "widgets/dialogs.h"
#include "widgets/empty_page.h"

#include <QCoroTask>
#include <QFrame>

class QLabel;
class BusyIndicator;

// One line of the settings list: an icon square in the tile's colour, title, subtitle and a
// chevron, or a spinner with the progress while its operation runs (taps are ignored then).
class SettingsTile : public QFrame {
    Q_OBJECT
public:
    SettingsTile(const QString& icon, const QColor& color, const QString& title, const QString& subtitle,
                 bool actionable, QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // "42 %" under the subtitle while busy; empty hides it.
    void setProgress(const QString& text);

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_actionable;
    bool m_busy = false;
    QLabel* m_chevron = nullptr;
    QLabel* m_subtitle;
    QLabel* m_progress;
    BusyIndicator* m_spinner;
};

// The page that backs up, restores, merges, appends and erases the ledger's data. Every action
// works on the database of the current mode at the moment it starts; the work is ExcelService's.
// An export may run beside an import, but never two exports or two imports at once.
class SettingsScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit SettingsScreen(ScreenContext ctx, QWidget* parent = nullptr);

    bool isExporting() const { return _isExporting; }
    bool isImporting() const { return _isImporting; }

private:
    struct ImportFlow {
        ConfirmOptions confirm;
        ImportMode mode;
        SettingsTile* tile;
        QString successTitle;
        QString warningTitle;
        QString failureTitle;
        QString closing;
    };

    QWidget* _sectionHeader(const QString& title, const QString& icon);
    SettingsTile* _settingsTile(const QString& icon, const QColor& color, const QString& subtitle,
                                const QString& title, const char* objectName, bool actionable = true);
    void _showResult(const QColor& color, const QString& icon, const QString& message, const QString& title);
    void rebuild();
    BackupProgress progressOn(SettingsTile* tile);

    QCoro::Task<> _exportToExcel();
    QCoro::Task<> importWith(ImportMode mode, SettingsTile* tile);
    QCoro::Task<> _resetAllData();
    QCoro::Task<> runImportFlow(ImportFlow flow);

    AppScope& m_scope;
    bool _isExporting = false;
    bool _isImporting = false;
    SettingsTile* m_exportTile = nullptr;
    SettingsTile* m_importTile = nullptr;
    SettingsTile* m_restoreTile = nullptr;
    SettingsTile* m_overwriteTile = nullptr;
    SettingsTile* m_appendTile = nullptr;
    SettingsTile* m_activeImportTile = nullptr;
};
