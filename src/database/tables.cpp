#include "database/tables.h"

#include "database/field_limits.h"

#include <algorithm>

namespace tables {

namespace {

using FieldLimits::kMaxName;
using FieldLimits::kMaxShortText;
using FieldLimits::kMaxTextCode;

constexpr Column kAccountHeads[] = {
    {.name = "id", .field = "id", .type = Type::Text},
    {.name = "head_name", .field = "headName", .type = Type::Text, .textLimit = kMaxName},
    {.name = "category", .field = "category", .type = Type::Text},
    {.name = "sequence", .field = "sequence", .type = Type::Integer, .defaultValue = "0"},
};

constexpr Column kRegions[] = {
    {.name = "id", .field = "id", .type = Type::Text},
    {.name = "region_name", .field = "regionName", .type = Type::Text, .textLimit = kMaxName},
    {.name = "region_code",
     .field = "regionCode",
     .type = Type::Text,
     .unique = true,
     .textLimit = kMaxTextCode},
};

constexpr Column kRelationships[] = {
    {.name = "id", .field = "id", .type = Type::Text},
    {.name = "relation_code",
     .field = "relationCode",
     .type = Type::Text,
     .unique = true,
     .textLimit = kMaxTextCode},
    {.name = "relation", .field = "relation", .type = Type::Text, .textLimit = kMaxName},
};

constexpr Column kDonors[] = {
    {.name = "id", .field = "id", .type = Type::Text},
    {.name = "donor_code", .field = "donorCode", .type = Type::Integer, .unique = true},
    {.name = "donor_name", .field = "donorName", .type = Type::Text, .textLimit = kMaxName},
    {.name = "donor_family_name",
     .field = "donorFamilyName",
     .type = Type::Text,
     .nullable = true,
     .textLimit = kMaxName},
    {.name = "phone_number",
     .field = "phoneNumber",
     .type = Type::Text,
     .nullable = true,
     .textLimit = kMaxShortText},
    {.name = "email",
     .field = "email",
     .type = Type::Text,
     .nullable = true,
     .textLimit = kMaxName},
    {.name = "address", .field = "address", .type = Type::Text, .nullable = true},
    {.name = "region_code",
     .field = "regionCode",
     .type = Type::Text,
     .nullable = true,
     .references = {"regions", "region_code"}},
    {.name = "family_photo_path", .field = "familyPhotoPath", .type = Type::Text, .nullable = true},
    // The donor's PAN or other identity number, printed on receipts.
    {.name = "tax_id",
     .field = "taxId",
     .type = Type::Text,
     .nullable = true,
     .textLimit = kMaxTextCode,
     .since = 5},
};

constexpr Column kDonorFamilies[] = {
    {.name = "id", .field = "id", .type = Type::Text},
    {.name = "donor_id",
     .field = "donorId",
     .type = Type::Text,
     .references = {"donors", "id", true}},
    {.name = "family_member_code",
     .field = "familyMemberCode",
     .type = Type::Integer,
     .unique = true},
    {.name = "family_member_name",
     .field = "familyMemberName",
     .type = Type::Text,
     .textLimit = kMaxName},
    {.name = "date_of_birth", .field = "dateOfBirth", .type = Type::Text, .nullable = true},
    {.name = "phone_number",
     .field = "phoneNumber",
     .type = Type::Text,
     .nullable = true,
     .textLimit = kMaxShortText},
    {.name = "relation_code",
     .field = "relationCode",
     .type = Type::Text,
     .nullable = true,
     .references = {"relationships", "relation_code"}},
};

constexpr Column kTransactions[] = {
    {.name = "id", .field = "id", .type = Type::Text},
    {.name = "head_id",
     .field = "headId",
     .type = Type::Text,
     .references = {"account_heads", "id"}},
    {.name = "amount", .field = "amount", .type = Type::Real},
    {.name = "transaction_date",
     .field = "transactionDate",
     .type = Type::Text,
     .textLimit = kMaxShortText},
    {.name = "voucher_no", .field = "voucherNo", .type = Type::Text, .textLimit = kMaxShortText},
    {.name = "member_id",
     .field = "memberId",
     .type = Type::Text,
     .nullable = true,
     .references = {"donors", "id"}},
    {.name = "description", .field = "description", .type = Type::Text, .nullable = true},
    {.name = "remarks", .field = "remarks", .type = Type::Text, .nullable = true},
    {.name = "pre_digitization_ref",
     .field = "preDigitizationRef",
     .type = Type::Integer,
     .nullable = true,
     .since = 2},
    // How the voucher was paid ("Cheque") and the cheque's or the transfer's number.
    {.name = "payment_mode",
     .field = "paymentMode",
     .type = Type::Text,
     .nullable = true,
     .textLimit = kMaxTextCode,
     .since = 5},
    {.name = "reference_no",
     .field = "referenceNo",
     .type = Type::Text,
     .nullable = true,
     .textLimit = FieldLimits::kMaxReference,
     .since = 5},
};

// A book holds years; the treasurer works in one. Every period query reads its dates from here.
constexpr Index kTransactionIndexes[] = {
    {.name = "transactions_by_date", .columns = "transaction_date", .since = 3},
    // The entry form asks, before each save, whether the number is taken already; a voucher slip
    // is found by its number.
    {.name = "transactions_by_voucher_no", .columns = "voucher_no", .since = 7},
};

// The edit log: one entry per record an operation created, changed or deleted, or per event that
// changes no record. Not a ledger table: no reset, import or erase touches it.
// Keyed by the running number since version 6: an import adds an entry per record, and one index
// fewer to keep up makes each entry cheaper.
constexpr Column kEditLog[] = {
    {.name = "id", .field = "id", .type = Type::Text, .unique = true, .since = 4},
    {.name = "seq", .field = "number", .type = Type::Integer, .since = 4},
    {.name = "changed_at", .field = "changedAt", .type = Type::Text, .since = 4},
    {.name = "operation", .field = "operation", .type = Type::Text, .since = 4},
    {.name = "record_kind", .field = "recordKind", .type = Type::Text, .nullable = true, .since = 4},
    {.name = "record_id", .field = "recordId", .type = Type::Text, .nullable = true, .since = 4},
    {.name = "label", .field = "label", .type = Type::Text, .nullable = true, .since = 4},
    {.name = "changes", .field = "changes", .type = Type::Text, .nullable = true, .since = 4},
    {.name = "source", .field = "source", .type = Type::Text, .since = 4},
    {.name = "hash", .field = "hash", .type = Type::Text, .since = 4},
};

// Settings that belong to the books rather than to the computer (the date they are closed up
// to), so they travel with the workbook and the copies.
constexpr Column kBookSettings[] = {
    {.name = "id", .field = "key", .type = Type::Text, .since = 4},
    {.name = "value", .field = "value", .type = Type::Text, .nullable = true, .since = 4},
};

const char* typeName(Type type)
{
    switch (type) {
    case Type::Integer:
        return "INTEGER";
    case Type::Real:
        return "REAL";
    case Type::Text:
        break;
    }
    return "TEXT";
}

// One column as CREATE TABLE (quoted) and ALTER TABLE write it: the name and type, then
// "NOT NULL UNIQUE" for a unique column, else NULL / NOT NULL with the default and the reference.
QString columnDefinition(const Column& c, bool quoted)
{
    QString out = quoted ? QStringLiteral("\"%1\" ").arg(QLatin1String(c.name))
                         : QLatin1String(c.name) + QLatin1Char(' ');
    out += QLatin1String(typeName(c.type));
    if (c.unique)
        return out + QStringLiteral(" NOT NULL UNIQUE");
    // ALTER TABLE leaves a nullable column's NULL unsaid, as the first upgrade wrote it.
    if (!c.nullable)
        out += QStringLiteral(" NOT NULL");
    else if (quoted)
        out += QStringLiteral(" NULL");
    if (c.defaultValue)
        out += QStringLiteral(" DEFAULT %1").arg(QLatin1String(c.defaultValue));
    if (c.references) {
        out += QStringLiteral(" REFERENCES %1 (%2)")
                   .arg(QLatin1String(c.references.table), QLatin1String(c.references.column));
        if (c.references.cascade)
            out += QStringLiteral(" ON DELETE CASCADE");
    }
    return out;
}

QString tableDefinition(const Table& t)
{
    QStringList columns;
    for (const Column& c : t.columns)
        columns << columnDefinition(c, true);
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (%2, PRIMARY KEY (\"%3\"));")
        .arg(QLatin1String(t.name), columns.join(QStringLiteral(", ")), QLatin1String(t.key));
}

QString indexDefinition(const Table& t, const Index& i)
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1\" ON \"%2\" (\"%3\");")
        .arg(QLatin1String(i.name), QLatin1String(t.name), QLatin1String(i.columns));
}

} // namespace

const Table accountHeads{
    "account_heads", "AccountHeads", "AccountHead", "AccountHeadsCompanion", "account head", "",
    kAccountHeads};
const Table regions{"regions", "Regions", "Region", "RegionsCompanion", "region", "", kRegions};
const Table relationships{
    "relationships", "Relationships", "Relationship", "RelationshipsCompanion", "relationship", "",
    kRelationships};
const Table donors{"donors", "Donors", "Donor", "DonorsCompanion", "donor", "", kDonors};
const Table donorFamilies{
    "donor_families", "DonorFamilies", "DonorFamily", "DonorFamiliesCompanion", "family member", "",
    kDonorFamilies};
const Table transactions{"transactions", "Transactions",
                         "Transaction",  "TransactionsCompanion",
                         "voucher",      "ORDER BY transaction_date ASC, rowid ASC",
                         kTransactions,  kTransactionIndexes};

const Table editLog{"edit_log", "EditLog", "EditLogEntry", "EditLogCompanion", "edit log entry",
                     "ORDER BY seq ASC", kEditLog, {}, 4, "seq", 6};
const Table bookSettings{"book_settings", "BookSettings", "BookSetting", "BookSettingsCompanion",
                         "book setting", "", kBookSettings, {}, 4};

CellKind Column::cellKind() const
{
    switch (type) {
    case Type::Integer:
        return CellKind::Whole;
    case Type::Real:
        return CellKind::Real;
    case Type::Text:
        break;
    }
    return CellKind::Text;
}

const Column* Table::column(QAnyStringView wanted) const
{
    const int i = indexOf(wanted);
    return i < 0 ? nullptr : &columns[size_t(i)];
}

int Table::indexOf(QAnyStringView wanted) const
{
    for (size_t i = 0; i < columns.size(); ++i) {
        if (QAnyStringView::equal(wanted, QLatin1StringView(columns[i].name)))
            return int(i);
    }
    return -1;
}

const QString& Table::columnList() const
{
    // One list per table, made on first use; the descriptions never change.
    static const auto lists = [] {
        std::vector<std::pair<const Table*, QString>> out;
        for (const Table* t : everyTable()) {
            QStringList names;
            for (const Column& c : t->columns)
                names << QLatin1String(c.name);
            out.emplace_back(t, names.join(QStringLiteral(", ")));
        }
        return out;
    }();
    for (const auto& [table, list] : lists) {
        if (table == this)
            return list;
    }
    static const QString none;
    return none;
}

std::span<const Table* const> all()
{
    static const Table* const order[] = {&accountHeads, &regions,       &relationships,
                                         &donors,       &donorFamilies, &transactions};
    return order;
}

std::span<const Table* const> keeping()
{
    static const Table* const order[] = {&editLog, &bookSettings};
    return order;
}

std::span<const Table* const> everyTable()
{
    static const Table* const order[] = {&accountHeads,  &regions,      &relationships, &donors,
                                         &donorFamilies, &transactions, &editLog,       &bookSettings};
    return order;
}

const Table* byName(QAnyStringView name)
{
    for (const Table* t : all()) {
        if (QAnyStringView::equal(name, QLatin1StringView(t->name)))
            return t;
    }
    return nullptr;
}

const Table* bySheet(QAnyStringView sheet)
{
    for (const Table* t : all()) {
        if (QAnyStringView::equal(sheet, QLatin1StringView(t->sheet)))
            return t;
    }
    return nullptr;
}

int schemaVersion()
{
    int version = 1;
    for (const Table* t : everyTable()) {
        version = std::max({version, t->since, t->rebuilt});
        for (const Column& c : t->columns)
            version = std::max(version, c.since);
        for (const Index& i : t->indexes)
            version = std::max(version, i.since);
    }
    return version;
}

QStringList createStatements()
{
    QStringList out;
    for (const Table* t : everyTable()) {
        out << tableDefinition(*t);
        for (const Index& i : t->indexes)
            out << indexDefinition(*t, i);
    }
    out << editLogGuards();
    return out;
}

QStringList editLogGuards()
{
    // A guard against our own mistakes: no statement of the program may rewrite the history.
    return {QStringLiteral("CREATE TRIGGER IF NOT EXISTS edit_log_no_update BEFORE UPDATE ON "
                           "edit_log BEGIN SELECT RAISE(ABORT, 'The edit log cannot be changed.'); "
                           "END;"),
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS edit_log_no_delete BEFORE DELETE ON "
                           "edit_log BEGIN SELECT RAISE(ABORT, 'Entries of the edit log cannot be "
                           "removed.'); END;"),
            editLogRecordIndex()};
}

QString editLogRecordIndex()
{
    // "History" of one record reads its entries without going through the whole log.
    return QStringLiteral("CREATE INDEX IF NOT EXISTS edit_log_record ON edit_log (record_id);");
}

QStringList upgradeStatements(int from)
{
    QStringList out;
    bool logAdded = false;
    for (const Table* t : everyTable()) {
        const bool rebuild = t->since <= from && t->rebuilt > from;
        if (t->since > from || rebuild)
            logAdded = logAdded || t == &editLog;
        if (t->since > from) {
            // A table newer than the file: created whole.
            out << tableDefinition(*t);
        } else if (rebuild) {
            // Built anew with its rows. The old table is renamed first so the new one is stored
            // exactly as a new file stores it; dropping the old one drops its triggers and indexes
            // with it, and they are made again below. DROP TABLE fires no DELETE trigger.
            // Columns newer than the file take their defaults.
            const QString name = QLatin1String(t->name);
            const QString old = name + QStringLiteral("_before_%1").arg(t->rebuilt);
            QStringList kept;
            for (const Column& c : t->columns) {
                if (c.since <= from)
                    kept << QLatin1String(c.name);
            }
            out << QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\";").arg(name, old)
                << tableDefinition(*t)
                << QStringLiteral("INSERT INTO \"%1\" (%2) SELECT %2 FROM \"%3\";")
                       .arg(name, kept.join(QStringLiteral(", ")), old)
                << QStringLiteral("DROP TABLE \"%1\";").arg(old);
        } else {
            for (const Column& c : t->columns) {
                if (c.since > from)
                    out << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2;")
                               .arg(QLatin1String(t->name), columnDefinition(c, false));
            }
        }
        for (const Index& i : t->indexes) {
            if (i.since > from || t->since > from || t->rebuilt > from)
                out << indexDefinition(*t, i);
        }
    }
    if (logAdded)
        out << editLogGuards();
    return out;
}

int widest()
{
    size_t n = 0;
    for (const Table* t : all())
        n = std::max(n, t->columns.size());
    return int(n);
}

} // namespace tables
