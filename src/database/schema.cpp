/*
 * Returns the statements that create the six ledger tables, built once and shared by every caller.
 * Each uses IF NOT EXISTS, so running the whole list on a file that already has the tables changes
 * nothing.
 */
#include "database/schema.h"

const QStringList& createTableStatements()
{
    // A function-local static is built on the first call, and C++ makes that initialisation
    // thread-safe.
    static const QStringList statements = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"account_heads\" (\"id\" TEXT NOT NULL, \"head_name\" TEXT NOT NULL, "
                       "\"category\" TEXT NOT NULL, \"sequence\" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (\"id\"));"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"regions\" (\"id\" TEXT NOT NULL, \"region_name\" TEXT NOT NULL, "
                       "\"region_code\" TEXT NOT NULL UNIQUE, PRIMARY KEY (\"id\"));"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"relationships\" (\"id\" TEXT NOT NULL, \"relation_code\" TEXT NOT NULL "
                       "UNIQUE, \"relation\" TEXT NOT NULL, PRIMARY KEY (\"id\"));"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"donors\" (\"id\" TEXT NOT NULL, \"donor_code\" INTEGER NOT NULL UNIQUE, "
                       "\"donor_name\" TEXT NOT NULL, \"donor_family_name\" TEXT NULL, \"phone_number\" TEXT NULL, "
                       "\"email\" TEXT NULL, \"address\" TEXT NULL, \"region_code\" TEXT NULL REFERENCES regions "
                       "(region_code), \"family_photo_path\" TEXT NULL, PRIMARY KEY (\"id\"));"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"donor_families\" (\"id\" TEXT NOT NULL, \"donor_id\" TEXT NOT NULL "
                       "REFERENCES donors (id) ON DELETE CASCADE, \"family_member_code\" INTEGER NOT NULL UNIQUE, "
                       "\"family_member_name\" TEXT NOT NULL, \"date_of_birth\" TEXT NULL, \"phone_number\" TEXT NULL, "
                       "\"relation_code\" TEXT NULL REFERENCES relationships (relation_code), PRIMARY KEY (\"id\"));"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"transactions\" (\"id\" TEXT NOT NULL, \"head_id\" TEXT NOT NULL "
                       "REFERENCES account_heads (id), \"amount\" REAL NOT NULL, \"transaction_date\" TEXT NOT NULL, "
                       "\"voucher_no\" TEXT NOT NULL, \"member_id\" TEXT NULL REFERENCES donors (id), \"description\" "
                       "TEXT NULL, \"remarks\" TEXT NULL, \"pre_digitization_ref\" INTEGER NULL, PRIMARY KEY (\"id\"));"),
    };
    // The same list object is returned on every call, with parents created before the tables that
    // reference them.
    return statements;
}
