/*
 * Turns the loaded donors into the register's search data once, filters it to the indexes of
 * matching donors, and serves those donors as table columns. makeDonorsRegisterData builds
 * lower-cased search texts in vectors aligned index for index with the donors. filterDonors
 * returns indexes into those vectors, and DonorsTableModel::show takes both. The data is shared
 * read-only through a shared_ptr, so refiltering only replaces the index vector. Each table row
 * maps through m_shown to its donor.
 */
#include "screens/donors_table_model.h"

#include "screens/registers_table.h"

#include <QHash>

std::shared_ptr<const DonorsRegisterData> makeDonorsRegisterData(std::vector<Donor> donors,
                                                                 const std::vector<MemberName>& members)
{
    auto data = std::make_shared<DonorsRegisterData>();
    data->donors = std::move(donors);
    const size_t n = data->donors.size();
    data->names.reserve(n);
    data->familyNames.reserve(n);
    data->codes.reserve(n);
    // resize rather than reserve, so every donor has a list, possibly empty, at its own index.
    data->memberNames.resize(n);
    QHash<QString, size_t> indexById;
    indexById.reserve(qsizetype(n));
    for (const Donor& d : data->donors) {
        // The donor's position is the size of names before its own push; if ids repeat, the later
        // donor wins and receives the members.
        indexById.insert(d.id, data->names.size());
        data->names.push_back(d.donorName.toLower());
        data->familyNames.push_back(d.donorFamilyName.value_or(QString()).toLower());
        data->codes.push_back(QString::number(d.donorCode));
    }
    for (const MemberName& m : members) {
        // Members whose donorId matches no loaded donor are skipped.
        if (const auto it = indexById.constFind(m.donorId); it != indexById.constEnd())
            data->memberNames[*it] << m.name.toLower();
    }
    return data;
}

std::vector<int> filterDonors(const DonorsRegisterData& data, const QString& text)
{
    // Lower-cased once per search; blanks are kept, so a trailing space must also appear in the
    // text.
    const QString query = text.toLower();
    std::vector<int> shown;
    shown.reserve(data.donors.size());
    for (int i = 0; i < int(data.donors.size()); ++i) {
        const size_t k = size_t(i);
        // Called last, so member names are scanned only when name, family name and code all fail
        // to match.
        const auto inMembers = [&] {
            for (const QString& name : data.memberNames[k])
                if (name.contains(query))
                    return true;
            return false;
        };
        // For example "ann" lists a donor named "Anna", or one with a member named "Joanne".
        if (query.isEmpty() || data.names[k].contains(query) || data.familyNames[k].contains(query) ||
            data.codes[k].contains(query) || inMembers())
            shown.push_back(i);
    }
    return shown;
}

QString donorCountText(int count, bool searching)
{
    // For example 1 and false give "1 donor total", and 0 and true give "0 donors found".
    return QStringLiteral("%1 donor%2 %3")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"))
        .arg(searching ? QStringLiteral("found") : QStringLiteral("total"));
}

std::vector<int> DonorsTableModel::flexShares()
{
    // Relative column widths in Column order, one for each of the eight columns.
    return {1, 3, 3, 2, 2, 2, 1, 2};
}

void DonorsTableModel::show(std::shared_ptr<const DonorsRegisterData> data, std::vector<int> shown)
{
    beginResetModel();
    m_data = std::move(data);
    m_shown = std::move(shown);
    endResetModel();
}

// at() throws for a row past the shown donors instead of reading out of range.
const Donor& DonorsTableModel::donorAt(int row) const { return m_data->donors[size_t(m_shown.at(size_t(row)))]; }

QVariant DonorsTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_shown.size()))
        return {};
    const Donor& d = donorAt(index.row());
    // Applies to every column, before the per-column cases.
    if (role == Qt::BackgroundRole)
        return register_table::rowBackground(index.row());

    auto optionalCell = [role](const std::optional<QString>& v) { return register_table::optionalTextCell(v, role); };

    switch (index.column()) {
    case Code:
        return register_table::codeCell(QString::number(d.donorCode), role);
    case Name:
        if (role == Qt::DisplayRole)
            return d.donorName;
        break;
    case FamilyName:
        return optionalCell(d.donorFamilyName);
    case Phone:
        return optionalCell(d.phoneNumber);
    case TaxId:
        return optionalCell(d.taxId);
    case Region:
        return optionalCell(d.regionCode);
    case Members:
        if (role == Qt::DisplayRole)
            return QString::number(m_data->memberNames[size_t(m_shown.at(size_t(index.row())))].size());
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        break;
    case Actions:
        return register_table::actionsCell({QStringLiteral("edit"), QStringLiteral("delete")}, role);
    default:
        break;
    }
    return {};
}

QVariant DonorsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Indexed by Column, so the label order must follow the enum.
    static const char* const labels[ColumnCount] = {
        "Code", "Donor Name", "Family Name", "Phone", "Tax ID", "Region", "Members", "Actions"};
    return register_table::headerCell(labels, ColumnCount, section, orientation, role,
                                      section == Actions || section == Members);
}
