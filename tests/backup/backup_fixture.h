#pragma once

#include "database/app_database.h"
#include "database/rows.h"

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
        return heads.size() + regions.size() + relationships.size() + donors.size() + families.size() +
               transactions.size();
    }
};
Snapshot snapshot(AppDatabase& db);
void PrintTo(const Snapshot& s, std::ostream* os);

QString fixture(const char* name);

// One run of the built program, headless.
struct CommandRun {
    int status = -1;
    QString out, err;
    // The last line on stderr: the command's own message.
    QString message() const { return err.trimmed().split(QLatin1Char('\n')).last(); }
};
// The environment of such a run: preferences kept in `home`, never the user's.
QProcessEnvironment commandEnvironment(const QString& home);
CommandRun runQuenvale(const QStringList& args, const QString& home);

} // namespace backup_testing
