#pragma once

#include "database/edit_log.h"
#include "screens/screen_factory.h"
#include "widgets/empty_page.h"

#include <QCoroTask>
#include <QDate>
#include <optional>
#include <vector>

class ClosedPeriodRow;
class DateField;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

// The edit log, newest first, a page at a time from the books (a log of a million entries opens
// as fast as one of ten): filters by period of change, kind of record, operation and a search
// text; the chosen entry's fields before and after, side by side, the changed ones marked; "Restore
// This Record" on the deletion of a record that can come back. Opened for one record, it shows
// that record's entries only.
class HistoryScreen : public ScreenPage {
    Q_OBJECT
public:
    static constexpr int kPageSize = 100;

    // `recordId` empty: the whole log; otherwise the entries of that record, titled `label`.
    explicit HistoryScreen(ScreenContext ctx, const QString& recordId = {}, const QString& label = {},
                           QWidget* parent = nullptr);

    const std::vector<edit_log::Entry>& entries() const { return m_entries; }
    qint64 offset() const { return m_offset; }
    // Reads the page at `offset` with the filters as they stand.
    QCoro::Task<> reload();

signals:
    // A page was read (also after a failed read).
    void loaded();

private:
    edit_log::Filter filter() const;
    void showEntries();
    void showDetail();
    void showBanner();
    QCoro::Task<> restoreSelected();

    AppScope& m_scope;
    QString m_recordId;
    QLabel* m_banner;
    ClosedPeriodRow* m_closedRow;
    DateField* m_from;
    DateField* m_to;
    QComboBox* m_kind;
    QComboBox* m_operation;
    QLineEdit* m_search;
    QTimer* m_searchDelay;
    QTableWidget* m_table;
    QLabel* m_pageText;
    QPushButton* m_newer;
    QPushButton* m_older;
    QLabel* m_detailTitle;
    QTableWidget* m_detail;
    QPushButton* m_restore;
    std::vector<edit_log::Entry> m_entries;
    qint64 m_offset = 0;
    bool m_hasOlder = false;
    bool m_busy = false;
};
