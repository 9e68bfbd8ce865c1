#pragma once

#include "database/sql_value.h"

#include <QString>
#include <optional>
#include <vector>

// Change records: one optional slot per column, plus a trailing rowid slot we never fill.
// A NOT NULL column's slot is std::optional<T> (absent / present). A nullable column's slot is
// std::optional<std::optional<T>>: absent, present with a value, or present null (writes NULL).
// Only present slotInfos are written. The insert() factories take exactly the slotInfos an insert must
// supply; the plain form (aggregate initialisation) starts with every slot absent.

template <class T>
using Slot = std::optional<T>;
template <class T>
using NullableSlot = std::optional<std::optional<T>>;

// Present-null for a nullable slot: `c.email = null<QString>();`
template <class T>
constexpr NullableSlot<T> null() { return NullableSlot<T>(std::in_place, std::nullopt); }

// One slot as the query layer sees it.
struct SlotInfo {
    const char* field;  // row field name, e.g. "headName"
    const char* column; // SQL column name, e.g. "head_name"
    bool nullable;
    bool requiredOnInsert;
    bool present;
    SqlValue value; // nullptr for absent and for present-null
};

// Checks a change record before it is written; throws InvalidDataError with the
// user-facing text that lists every offending field.
void validateChange(const char* typeName, const std::vector<SlotInfo>& slotInfos, bool forInsert);
QString changeText(const char* typeName, const std::vector<SlotInfo>& slotInfos);

struct AccountHeadsCompanion {
    Slot<QString> id;
    Slot<QString> headName;
    Slot<QString> category;
    Slot<qint64> sequence;
    Slot<qint64> rowid;

    static constexpr const char* typeName = "AccountHeadsCompanion";
    static constexpr const char* tableName = "account_heads";
    static AccountHeadsCompanion insert(const QString& id, const QString& headName, const QString& category,
                                        Slot<qint64> sequence = std::nullopt);
    std::vector<SlotInfo> slotList() const;
    QString toString() const { return changeText(typeName, slotList()); }
};

struct RegionsCompanion {
    Slot<QString> id;
    Slot<QString> regionName;
    Slot<QString> regionCode;
    Slot<qint64> rowid;

    static constexpr const char* typeName = "RegionsCompanion";
    static constexpr const char* tableName = "regions";
    static RegionsCompanion insert(const QString& id, const QString& regionName, const QString& regionCode);
    std::vector<SlotInfo> slotList() const;
    QString toString() const { return changeText(typeName, slotList()); }
};

struct RelationshipsCompanion {
    Slot<QString> id;
    Slot<QString> relationCode;
    Slot<QString> relation;
    Slot<qint64> rowid;

    static constexpr const char* typeName = "RelationshipsCompanion";
    static constexpr const char* tableName = "relationships";
    static RelationshipsCompanion insert(const QString& id, const QString& relationCode, const QString& relation);
    std::vector<SlotInfo> slotList() const;
    QString toString() const { return changeText(typeName, slotList()); }
};

struct DonorsCompanion {
    Slot<QString> id;
    Slot<qint64> donorCode;
    Slot<QString> donorName;
    NullableSlot<QString> donorFamilyName;
    NullableSlot<QString> phoneNumber;
    NullableSlot<QString> email;
    NullableSlot<QString> address;
    NullableSlot<QString> regionCode;
    NullableSlot<QString> familyPhotoPath;
    Slot<qint64> rowid;

    static constexpr const char* typeName = "DonorsCompanion";
    static constexpr const char* tableName = "donors";
    static DonorsCompanion insert(const QString& id, qint64 donorCode, const QString& donorName);
    std::vector<SlotInfo> slotList() const;
    QString toString() const { return changeText(typeName, slotList()); }
};

struct DonorFamiliesCompanion {
    Slot<QString> id;
    Slot<QString> donorId;
    Slot<qint64> familyMemberCode;
    Slot<QString> familyMemberName;
    NullableSlot<QString> dateOfBirth;
    NullableSlot<QString> phoneNumber;
    NullableSlot<QString> relationCode;
    Slot<qint64> rowid;

    static constexpr const char* typeName = "DonorFamiliesCompanion";
    static constexpr const char* tableName = "donor_families";
    static DonorFamiliesCompanion insert(const QString& id, const QString& donorId, qint64 familyMemberCode,
                                         const QString& familyMemberName);
    std::vector<SlotInfo> slotList() const;
    QString toString() const { return changeText(typeName, slotList()); }
};

struct TransactionsCompanion {
    Slot<QString> id;
    Slot<QString> headId;
    Slot<double> amount;
    Slot<QString> transactionDate;
    Slot<QString> voucherNo;
    NullableSlot<QString> memberId;
    NullableSlot<QString> description;
    NullableSlot<QString> remarks;
    NullableSlot<qint64> preDigitizationRef;
    Slot<qint64> rowid;

    static constexpr const char* typeName = "TransactionsCompanion";
    static constexpr const char* tableName = "transactions";
    static TransactionsCompanion insert(const QString& id, const QString& headId, double amount,
                                        const QString& transactionDate, const QString& voucherNo);
    std::vector<SlotInfo> slotList() const;
    QString toString() const { return changeText(typeName, slotList()); }
};
