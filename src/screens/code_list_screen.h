#pragma once

#include "books/masters.h"
#include "books/queries.h"
#include "screens/screen_factory.h"
#include "widgets/empty_page.h"
#include "widgets/flat_table_model.h"

#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <vector>

class FlexTableView;

// One line of a small look-up table kept by code: a region (code, name) or a relationship
// (code, label).
using CodeEntry = books::queries::CodeEntry;

// Everything in which the regions page and the relationships page differ on screen; what they
// store, and why the books refuse a change, is the books' register `list`.
struct CodeListKind {
    books::CodeList list;
    const char* objectName;
    QString title;      // app bar
    QString nameHeader; // header cell over the names
    int nameFlex;       // share of the name column (code and actions take 1 each)
    QString emptyText;
    QString addTitle;
    QString editTitle;
    QString codeLabel;
    int codeMaxLength; // 0: no limit; otherwise the field shows its character counter
    QString nameLabel;
    QString deleteTitle;
    QString noun; // "region", when the database itself fails
};

class CodeListModel : public FlatTableModel<CodeListModel> {
    Q_OBJECT
public:
    enum Column { CodeColumn, NameColumn, ActionsColumn, ColumnCount };

    CodeListModel(QString nameHeader, QObject* parent);
    void setEntries(std::vector<CodeEntry> entries);
    const CodeEntry& entry(int row) const { return m_entries[size_t(row)]; }

    int rows() const { return int(m_entries.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString m_nameHeader;
    std::vector<CodeEntry> m_entries;
};

// The page shared by "Edit Regions" and "Edit Relationships": a header bar, one line per code
// with edit and delete buttons, an add / edit form, and a confirmation before deleting. A code is
// trimmed and upper-cased, and cannot be changed once saved. When the database refuses a save or
// a delete, the page keeps what it shows and says why in a snack bar.
class CodeListScreen : public ScreenPage {
    Q_OBJECT
public:
    CodeListScreen(ScreenContext ctx, CodeListKind kind, QWidget* parent = nullptr);

    const CodeListKind& kind() const { return m_kind; }
    const std::vector<CodeEntry>& entries() const { return m_entries; }
    CodeListModel* model() const { return m_model; }
    FlexTableView* table() const { return m_table; }

    QCoro::Task<> load();
    void openForm(std::optional<CodeEntry> existing = std::nullopt);
    QCoro::Task<> deleteEntry(CodeEntry entry);

signals:
    void loaded();

private:
    class CodeForm;
    QCoro::Task<> saveForm(QPointer<CodeForm> form);

    AppScope& m_scope;
    CodeListKind m_kind;
    std::vector<CodeEntry> m_entries;
    CodeListModel* m_model;
    FlexTableView* m_table;
};
