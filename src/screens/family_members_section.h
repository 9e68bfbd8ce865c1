#pragma once

#include "books/donors.h"
#include "database/rows.h"
#include "providers/global_settings.h"
#include "widgets/flat_table_model.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QWidget>
#include <optional>
#include <vector>

class FamilyMembersModel;
class QTableView;

// The "Family Members" part of the donor form: the donor's members in a small table, and a form
// of their own to add or edit one. Nothing is written here: the donor form saves the changes
// together with the donor, and Cancel on the donor form throws them away.
class FamilyMembersSection : public QWidget {
    Q_OBJECT
public:
    struct Data {
        std::vector<DonorFamily> members;         // the donor's own, in stored order
        std::vector<Relationship> relationships;  // the drop-down's choices, in stored order
        QSet<qint64> codesOfOthers;               // member codes stored for every other donor
        GlobalSettings settings = GlobalSettings::defaultSettings(); // shows the dates
    };

    // What saving the donor form has to write, children of the donor `donorId`.
    using Changes = books::donors::MemberChanges;

    FamilyMembersSection(Data data, QWidget* parent);

    // The members as they stand in the form, in the order shown.
    const std::vector<DonorFamily>& members() const { return m_members; }
    Changes changes(const QString& donorId) const;
    QTableView* view() const { return m_view; }

    // Opens the member form for a new member (no argument) or for the member on row `row`.
    QCoro::Task<> openMemberForm(std::optional<int> row = std::nullopt);
    // Asks, then takes the member on row `row` out of the list.
    QCoro::Task<> deleteMember(int row);

    // "Member Code (number) and Name are required." / "Member code N already exists.".
    static QString requiredText();
    static QString duplicateText(qint64 code);

private:
    class MemberForm;
    void submit(MemberForm* form, std::optional<int> row);
    // One above the highest member code known (this donor's members as they stand, and every
    // other donor's), for a new member.
    qint64 nextFreeCode() const;
    void refresh();
    void say(const QString& text);

    Data m_data;
    std::vector<DonorFamily> m_members;
    FamilyMembersModel* m_model;
    QTableView* m_view;
};

// The members' list: code, name, relation label, date of birth in the organisation's format, phone.
class FamilyMembersModel : public FlatTableModel<FamilyMembersModel> {
public:
    enum Column { Code, Name, Relation, DateOfBirth, Phone, Actions, ColumnCount };

    FamilyMembersModel(const FamilyMembersSection::Data& data, QObject* parent);

    static std::vector<int> flexShares();
    void show(const std::vector<DonorFamily>& members);

    int rows() const { return int(m_members.size()); }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    GlobalSettings m_settings;
    QHash<QString, QString> m_labels; // relation code → label
    std::vector<DonorFamily> m_members;
};
