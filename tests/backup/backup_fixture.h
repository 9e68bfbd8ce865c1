#pragma once

#include "database/app_database.h"
#include "database/rows.h"
#include "support/test_support.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <ostream>
#include <vector>

namespace backup_testing {

// A small ledger that exercises the layout: NULLs in every nullable column, a family member,
// vouchers entered out of date order with two on one date, texts with spaces at the ends.
void seedFixture(Sql& sql);

// Every table, in stored order (vouchers by date, then rowid, as the export writes them).
struct Snapshot {
    std::vector<AccountHead> heads;
    std::vector<Region> regions;
    std::vector<Relationship> relationships;
    std::vector<Donor> donors;
    std::vector<DonorFamily> families;
    std::vector<Transaction> transactions;
    bool operator==(const Snapshot&) const = default;
    size_t backedUpRows() const
    {
        return heads.size() + regions.size() + relationships.size() + donors.size() +
               families.size() + transactions.size();
    }
};
Snapshot snapshot(AppDatabase& db);
void PrintTo(const Snapshot& s, std::ostream* os);

QString fixture(const char* name);

using testing_support::commandEnvironment;
using testing_support::CommandRun;
using testing_support::runQuenvale;

} // namespace backup_testing
