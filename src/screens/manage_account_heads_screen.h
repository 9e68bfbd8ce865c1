#pragma once

#include "database/rows.h"
#include "screens/screen_factory.h"
#include "widgets/empty_page.h"
#include "widgets/flat_table_model.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <optional>
#include <vector>

class FlexTableView;
class QLabel;
class QLineEdit;
class QStackedWidget;

// The heads that pass the search, in load order: the lower-cased query (not trimmed) is contained
// in the lower-cased name or category. An empty query passes every head.
std::vector<AccountHead> filterAccountHeads(const std::vector<AccountHead>& heads,
                                            const QString& query);
// "1 head total", "12 heads found", ...
QString accountHeadsCountLine(int shown, bool searching);

// The list under the search box: an INCOME band and its heads, then an EXPENSE band and its heads;
// a band only when its section has heads. Heads of any other category are listed nowhere.
class AccountHeadsModel : public FlatTableModel<AccountHeadsModel> {
    Q_OBJECT
public:
    enum Column { DotColumn, NameColumn, SequenceColumn, ActionsColumn, ColumnCount };
    static constexpr int IsSectionRole = Qt::UserRole + 1;
    static constexpr int SectionColorRole = Qt::UserRole + 2;

    struct Line {
        bool isSection = false;
        QString label;    // a band's label
        QColor color;     // a band's colour
        AccountHead head; // a head's line
        int position = 0; // a head's place within its section, from 0
    };

    using FlatTableModel::FlatTableModel;
    void setHeads(const std::vector<AccountHead>& shown);
    const Line& line(int row) const { return m_lines[size_t(row)]; }

    int rows() const { return int(m_lines.size()); }
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Line> m_lines;
};

// "Edit Account Heads": searches, adds, edits and deletes the chart of account heads.
class ManageAccountHeadsScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit ManageAccountHeadsScreen(ScreenContext ctx, QWidget* parent = nullptr);

    const std::vector<AccountHead>& allHeads() const { return m_allHeads; }
    const std::vector<AccountHead>& shownHeads() const { return m_shownHeads; }
    AccountHeadsModel* model() const { return m_model; }
    FlexTableView* table() const { return m_table; }

    // Reads every head in category, sequence, name order; a failed read keeps what is shown.
    QCoro::Task<> load();
    // The form for `existing`, or for a new head.
    void openForm(std::optional<AccountHead> existing = std::nullopt);
    // Asks, then deletes; a head that vouchers use stays and a red snack says why.
    QCoro::Task<> deleteHead(AccountHead head);

signals:
    void loaded();

private:
    class HeadForm;
    void applyFilter();
    QCoro::Task<> saveForm(QPointer<HeadForm> form);

    AppScope& m_scope;
    std::vector<AccountHead> m_allHeads;
    std::vector<AccountHead> m_shownHeads;
    QLineEdit* m_search;
    QLabel* m_countLine;
    QStackedWidget* m_bodyStack;
    QWidget* m_emptyRegister;
    FlexTableView* m_table;
    AccountHeadsModel* m_model;
};
