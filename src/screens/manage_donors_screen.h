#pragma once

#include "screens/donors_table_model.h"
#include "screens/screen_factory.h"
#include "widgets/empty_page.h"

#include <QCoroTask>
#include <QPointer>
#include <memory>
#include <optional>

class DonorFormDialog;
class QLabel;
class QLineEdit;
class QTableView;
namespace register_table {
class Delegate;
}

// The donor register: every donor in code order, filtered on name, family name and code as the
// user types, with a form to add or edit a donor and a confirmed delete.
class ManageDonorsScreen : public ScreenPage {
    Q_OBJECT
public:
    explicit ManageDonorsScreen(ScreenContext ctx, QWidget* parent = nullptr);

    // Reads every donor by code from the current database, then filters. A failed read keeps
    // the list shown before.
    QCoro::Task<> loadDonors();
    void applyFilter();

    // Opens the form for a new donor (no argument) or for the donor on table row `row`.
    QCoro::Task<> openDonorForm(std::optional<int> row = std::nullopt);
    QCoro::Task<> deleteDonor(int row);

    DonorsTableModel* model() const { return m_model; }
    QTableView* view() const { return m_view; }

signals:
    void loaded();

private:
    QCoro::Task<> saveDonor(QPointer<DonorFormDialog> dialog, std::optional<Donor> existing);

    AppScope& m_scope;
    std::shared_ptr<const DonorsRegisterData> m_data;
    QLineEdit* m_search;
    QLabel* m_count;
    QTableView* m_view;
    QLabel* m_emptyText;
    DonorsTableModel* m_model;
};
