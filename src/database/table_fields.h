#pragma once

// The fields of each ledger table in column order, listed once: the typed row (rows.h) and the
// change record (companions.h) both declare their members from these lists, and fieldNames<>()
// lets a test hold them against the table descriptions (tables.cpp). `value(T, name)` is a
// column that is never NULL, `nullable(T, name)` one that may be.

#define QUENVALE_ACCOUNT_HEAD_FIELDS(value, nullable)                                              \
    value(QString, id) value(QString, headName) value(QString, category) value(qint64, sequence)

#define QUENVALE_REGION_FIELDS(value, nullable)                                                    \
    value(QString, id) value(QString, regionName) value(QString, regionCode)

#define QUENVALE_RELATIONSHIP_FIELDS(value, nullable)                                              \
    value(QString, id) value(QString, relationCode) value(QString, relation)

#define QUENVALE_DONOR_FIELDS(value, nullable)                                                     \
    value(QString, id) value(qint64, donorCode) value(QString, donorName)                          \
        nullable(QString, donorFamilyName) nullable(QString, phoneNumber) nullable(QString, email) \
            nullable(QString, address) nullable(QString, regionCode)                               \
                nullable(QString, familyPhotoPath) nullable(QString, taxId)

#define QUENVALE_DONOR_FAMILY_FIELDS(value, nullable)                                              \
    value(QString, id) value(QString, donorId) value(qint64, familyMemberCode)                     \
        value(QString, familyMemberName) nullable(QString, dateOfBirth)                            \
            nullable(QString, phoneNumber) nullable(QString, relationCode)

#define QUENVALE_TRANSACTION_FIELDS(value, nullable)                                               \
    value(QString, id) value(QString, headId) value(double, amount)                                \
        value(QString, transactionDate) value(QString, voucherNo) nullable(QString, memberId)      \
            nullable(QString, description) nullable(QString, remarks)                              \
                nullable(qint64, preDigitizationRef) nullable(QString, paymentMode)                \
                    nullable(QString, referenceNo)

// Each ledger table's typed row, change record, field list and description, in creation order:
// rows.h and companions.h declare their types from this list.
#define QUENVALE_LEDGER_RECORDS(record)                                                            \
    record(AccountHead, AccountHeadsCompanion, QUENVALE_ACCOUNT_HEAD_FIELDS,                       \
           accountHeads) record(Region, RegionsCompanion, QUENVALE_REGION_FIELDS, regions)         \
        record(Relationship, RelationshipsCompanion, QUENVALE_RELATIONSHIP_FIELDS, relationships)  \
            record(Donor, DonorsCompanion, QUENVALE_DONOR_FIELDS, donors)                          \
                record(DonorFamily, DonorFamiliesCompanion, QUENVALE_DONOR_FAMILY_FIELDS,          \
                       donorFamilies) record(Transaction, TransactionsCompanion,                   \
                                             QUENVALE_TRANSACTION_FIELDS, transactions)

// "id", "headName", …: a list's field names, in order.
#define QUENVALE_FIELD_NAME(T, name) #name,
#define QUENVALE_FIELD_NAMES(list)                                                                 \
    {                                                                                              \
        list(QUENVALE_FIELD_NAME, QUENVALE_FIELD_NAME)                                             \
    }
