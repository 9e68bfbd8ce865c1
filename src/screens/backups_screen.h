#pragma once

#include "screens/screen_factory.h"
#include "services/backup_copies.h"
#include "widgets/empty_page.h"

#include <QCoroTask>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

// The copies of the Actual books, newest first (date and time, reason, size, vouchers), with
// "Restore This Copy" and "Show in Folder". Restoring asks twice, takes a safety copy of the
// books, checks the chosen copy and replaces the books with it in one step; the home screen
// then reloads. In Sample mode there is nothing to list.
class BackupsScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit BackupsScreen(ScreenContext ctx, QWidget* parent = nullptr);

    const std::vector<BackupCopyInfo>& copies() const { return m_copies; }
    // Lists the copies again, off the UI thread.
    QCoro::Task<> reload();

signals:
    // A reload finished (also after a failed one).
    void loaded();

private:
    QCoro::Task<> _restoreSelected();
    void _showInFolder();
    void updateButtons();
    QString whenText(const QDateTime& at) const;

    AppScope& m_scope;
    QTableWidget* m_table;
    QLabel* m_status;
    QPushButton* m_restore;
    QPushButton* m_showFolder;
    std::vector<BackupCopyInfo> m_copies;
    QString m_databasePath;
    bool m_busy = false;
};
