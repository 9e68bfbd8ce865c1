#pragma once

#include "books/queries.h"
#include "database/rows.h"
#include "widgets/flat_table_model.h"

#include <QString>
#include <memory>
#include <vector>

// The donor register as the screen holds it: every donor in code order, with the lower-cased
// texts the search looks in (name, family name, code, family members' names), made once per load.
struct DonorsRegisterData {
    std::vector<Donor> donors;
    std::vector<QString> names;        // lower-cased donorName
    std::vector<QString> familyNames;  // lower-cased donorFamilyName, "" when absent
    std::vector<QString> codes;        // donorCode in decimal
    std::vector<QStringList> memberNames; // lower-cased names of the donor's family members
};

// A family member as the register needs it: whose it is and its name.
using MemberName = books::queries::MemberName;

std::shared_ptr<const DonorsRegisterData> makeDonorsRegisterData(std::vector<Donor> donors,
                                                                 const std::vector<MemberName>& members = {});

// The indexes of the donors whose name, family name, code or one of whose family members' names
// contains the lower-cased (not trimmed) search text, in order; every donor when the text is empty.
std::vector<int> filterDonors(const DonorsRegisterData& data, const QString& text);

// "1 donor total", "0 donors found", "12 donors found".
QString donorCountText(int count, bool searching);

// The columns of the register over the donors that passed the search.
class DonorsTableModel : public FlatTableModel<DonorsTableModel> {
    Q_OBJECT
public:
    enum Column { Code, Name, FamilyName, Phone, TaxId, Region, Members, Actions, ColumnCount };

    using FlatTableModel::FlatTableModel;

    static std::vector<int> flexShares();

    void show(std::shared_ptr<const DonorsRegisterData> data, std::vector<int> shown);
    const Donor& donorAt(int row) const;

    int rows() const { return int(m_shown.size()); }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const DonorsRegisterData> m_data;
    std::vector<int> m_shown;
};
