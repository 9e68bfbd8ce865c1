#pragma once

#include "database/app_database.h"
#include "database/rows.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace ledger_fixture {

// Small writers for tests: each inserts one row with the given id and the least it needs.
void addHead(Sql& sql, const QString& id, const QString& name = QStringLiteral("Donation"),
             const QString& category = QStringLiteral("Income"));
void addRegion(Sql& sql, const QString& id, const QString& code);
void addRelationship(Sql& sql, const QString& id, const QString& code);
void addDonor(Sql& sql, const QString& id, qint64 code,
              std::optional<QString> regionCode = std::nullopt);
void addMember(Sql& sql, const QString& id, const QString& donorId, qint64 code);
void addVoucher(Sql& sql, const QString& id, const QString& headId, const QString& date,
                std::optional<QString> memberId = std::nullopt, double amount = 100);

qint64 count(Sql& sql, const char* table);

QByteArray fileBytes(const QString& path);

} // namespace ledger_fixture
