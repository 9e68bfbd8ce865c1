#pragma once

#include <QString>
#include <QVariantMap>
#include <QtGlobal>
#include <cstddef>
#include <optional>

namespace SQLite {
class Statement;
}
class SqlRow;

// Immutable row values of the six ledger tables. Fields follow the column order.
// Each type knows its table name and column list, and reads itself from a statement whose
// columns are exactly those columns in that order (starting at column `first`).

struct AccountHead {
    QString id;
    QString headName;
    QString category;
    qint64 sequence = 0;

    static constexpr const char* tableName = "account_heads";
    static constexpr const char* columnList = "id, head_name, category, sequence";
    static AccountHead read(SQLite::Statement& st, int first = 0);
    static AccountHead read(const SqlRow& row, int first = 0);
    QString toString() const;
    QVariantMap toMap() const;
    bool operator==(const AccountHead&) const = default;

    // Stand-in for a voucher whose head no longer exists.
    static AccountHead placeholder() { return {QString(""), QStringLiteral("Unknown"), QStringLiteral("Income"), 0}; }
};

struct Region {
    QString id;
    QString regionName;
    QString regionCode;

    static constexpr const char* tableName = "regions";
    static constexpr const char* columnList = "id, region_name, region_code";
    static Region read(SQLite::Statement& st, int first = 0);
    static Region read(const SqlRow& row, int first = 0);
    QString toString() const;
    QVariantMap toMap() const;
    bool operator==(const Region&) const = default;
};

struct Relationship {
    QString id;
    QString relationCode;
    QString relation;

    static constexpr const char* tableName = "relationships";
    static constexpr const char* columnList = "id, relation_code, relation";
    static Relationship read(SQLite::Statement& st, int first = 0);
    static Relationship read(const SqlRow& row, int first = 0);
    QString toString() const;
    QVariantMap toMap() const;
    bool operator==(const Relationship&) const = default;
};

struct Donor {
    QString id;
    qint64 donorCode = 0;
    QString donorName;
    std::optional<QString> donorFamilyName;
    std::optional<QString> phoneNumber;
    std::optional<QString> email;
    std::optional<QString> address;
    std::optional<QString> regionCode;
    std::optional<QString> familyPhotoPath;

    static constexpr const char* tableName = "donors";
    static constexpr const char* columnList =
        "id, donor_code, donor_name, donor_family_name, phone_number, email, address, region_code, "
        "family_photo_path";
    static Donor read(SQLite::Statement& st, int first = 0);
    static Donor read(const SqlRow& row, int first = 0);
    QString toString() const;
    QVariantMap toMap() const;
    bool operator==(const Donor&) const = default;
};

struct DonorFamily {
    QString id;
    QString donorId;
    qint64 familyMemberCode = 0;
    QString familyMemberName;
    std::optional<QString> dateOfBirth;
    std::optional<QString> phoneNumber;
    std::optional<QString> relationCode;

    static constexpr const char* tableName = "donor_families";
    static constexpr const char* columnList =
        "id, donor_id, family_member_code, family_member_name, date_of_birth, phone_number, "
        "relation_code";
    static DonorFamily read(SQLite::Statement& st, int first = 0);
    static DonorFamily read(const SqlRow& row, int first = 0);
    QString toString() const;
    QVariantMap toMap() const;
    bool operator==(const DonorFamily&) const = default;
};

struct Transaction {
    QString id;
    QString headId;
    double amount = 0;
    QString transactionDate;
    QString voucherNo;
    std::optional<QString> memberId;
    std::optional<QString> description;
    std::optional<QString> remarks;
    std::optional<qint64> preDigitizationRef;

    static constexpr const char* tableName = "transactions";
    static constexpr const char* columnList =
        "id, head_id, amount, transaction_date, voucher_no, member_id, description, remarks, "
        "pre_digitization_ref";
    static Transaction read(SQLite::Statement& st, int first = 0);
    static Transaction read(const SqlRow& row, int first = 0);
    QString toString() const;
    QVariantMap toMap() const;
    bool operator==(const Transaction&) const = default;
};

size_t qHash(const AccountHead& r, size_t seed = 0) noexcept;
size_t qHash(const Region& r, size_t seed = 0) noexcept;
size_t qHash(const Relationship& r, size_t seed = 0) noexcept;
size_t qHash(const Donor& r, size_t seed = 0) noexcept;
size_t qHash(const DonorFamily& r, size_t seed = 0) noexcept;
size_t qHash(const Transaction& r, size_t seed = 0) noexcept;

template <class Row>
struct RowHash {
    size_t operator()(const Row& r) const noexcept { return qHash(r); }
};
