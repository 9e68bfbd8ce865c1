// The demo set as the screens and reports will meet it: counts, totals, orders and references.
#include "database/rows.h"
#include "sample_data/sample_data.h"
#include "support/test_support.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <map>
#include <ostream>

// Gives gtest a readable form for QString values in failure messages: the text converted to
// std::string and wrapped in quotes.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

using testing_support::await;

// The table name is pasted into the SQL, so only the fixed names used in these tests go in. An
// empty scalar gives -1, which fails every count check instead of passing for zero.
qint64 count(Sql& sql, const char* table) {
    return sql.scalarInt(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table))
        .value_or(-1);
}

// gtest builds a new fixture for each test, so each test gets its own empty database, seeded once
// in SetUp, and may delete rows without touching any other test.
class SampleSet : public ::testing::Test {
protected:
    void SetUp() override {
        // Seeding runs inside transactionSync, so a throw part-way through leaves nothing behind;
        // the non-empty seeding test relies on this.
        db->transactionSync([](Sql& sql) { SampleData::seed(sql); });
    }

    // Sum of the vouchers whose head has this category, with an optional date prefix ("2026-04").
    double total(const char* category, const QString& month = {}) {
        // With no month the pattern is just "%", which matches every date; "2026-04" becomes
        // "2026-04%". SQLite's TOTAL gives 0.0 for no matching rows, so -1 only appears when no
        // scalar comes back.
        return db->runSync([&](Sql& sql) {
            return sql
                .scalarReal("SELECT TOTAL(t.amount) FROM transactions t JOIN account_heads h ON "
                            "h.id = t.head_id "
                            "WHERE h.category = ? AND t.transaction_date LIKE ?",
                            {QString::fromLatin1(category), month + QLatin1Char('%')})
                .value_or(-1);
        });
    }

    std::shared_ptr<AppDatabase> db = testing_support::emptyDatabase();
};

TEST_F(SampleSet, TablesHoldTheStatedNumberOfRows) {
    db->runSync([](Sql& sql) {
        EXPECT_EQ(count(sql, "relationships"), 10);
        EXPECT_EQ(count(sql, "regions"), 5);
        EXPECT_EQ(count(sql, "account_heads"), 33);
        EXPECT_EQ(count(sql, "donors"), 20);
        EXPECT_EQ(count(sql, "donor_families"), 26);
        EXPECT_EQ(count(sql, "transactions"), 80);
    });
}

TEST_F(SampleSet, IncomeExpenseAndMonthlyTotals) {
    const auto vouchersOf = [&](const char* category) {
        return db->runSync([&](Sql& sql) {
            return sql.scalarInt(
                "SELECT COUNT(*) FROM transactions t JOIN account_heads h ON h.id = t.head_id "
                "WHERE h.category = ?",
                {QString::fromLatin1(category)});
        });
    };
    // 43 + 37 = 80, the whole transactions table, so every voucher's head is either Income or
    // Expense.
    EXPECT_EQ(vouchersOf("Income"), 43);
    EXPECT_EQ(vouchersOf("Expense"), 37);
    EXPECT_EQ(total("Income"), 1437542);
    EXPECT_EQ(total("Expense"), 409704);

    struct Month {
        const char* prefix;
        double in;
        double out;
    };
    // The three months add up to the overall totals (1071692 + 195150 + 170700 = 1437542, and
    // 141444 + 132090 + 136170 = 409704), so every voucher is dated April to June 2026.
    for (const Month m : {Month{"2026-04", 1071692, 141444}, Month{"2026-05", 195150, 132090},
                          Month{"2026-06", 170700, 136170}}) {
        SCOPED_TRACE(m.prefix);
        EXPECT_EQ(total("Income", m.prefix), m.in);
        EXPECT_EQ(total("Expense", m.prefix), m.out);
    }
}

TEST_F(SampleSet, EveryHeadAndDonorIsUsedWithTheStatedVoucherCounts) {
    // The LEFT JOIN keeps donors that have no voucher. COUNT(t.id) skips the NULLs it produces, so
    // such a donor shows 0 rather than 1.
    const auto [perDonor, unusedHeads] = db->runSync([](Sql& sql) {
        std::map<qint64, qint64> perDonor;
        auto& st =
            sql.prepare("SELECT d.donor_code, COUNT(t.id) FROM donors d LEFT JOIN transactions t "
                        "ON t.member_id = d.id GROUP BY d.donor_code");
        while (st.executeStep())
            perDonor[st.getColumn(0).getInt64()] = st.getColumn(1).getInt64();
        const auto unused = sql.scalarInt("SELECT COUNT(*) FROM account_heads h WHERE NOT EXISTS "
                                          "(SELECT 1 FROM transactions t WHERE t.head_id = h.id)");
        return std::pair{perDonor, unused};
    });
    ASSERT_EQ(perDonor.size(), 20u);
    for (const auto& [code, vouchers] : perDonor) {
        // Codes 7, 8 and 17 to 20 expect one voucher, code 11 three, and the other thirteen two.
        // That makes 6 + 3 + 26 = 35 of the 80 vouchers naming a donor.
        const qint64 expected = (code == 7 || code == 8 || code >= 17) ? 1 : code == 11 ? 3 : 2;
        EXPECT_EQ(vouchers, expected) << "donor " << code;
    }
    EXPECT_EQ(unusedHeads, 0);
}

TEST_F(SampleSet, LatestFirstPutsTheLastJuneVouchersInReverseWritingOrder) {
    const auto rows = db->runSync([](Sql& sql) {
        // rowid DESC breaks ties between vouchers on the same date, so the last one written comes
        // first. 6012 is the last row written, yet it is not among these seven, so the date
        // decides first.
        return sql.select<Transaction>("ORDER BY transaction_date DESC, rowid DESC LIMIT 7");
    });
    QStringList numbers;
    for (const auto& t : rows)
        numbers << t.voucherNo;
    EXPECT_EQ(numbers, QStringList({"6006", "6005", "6004", "6003", "6002", "6001", "5010"}));
}

TEST_F(SampleSet, VouchersAreWrittenInTableOrderWithTheirFixedFields) {
    const auto vouchers =
        db->runSync([](Sql& sql) { return sql.select<Transaction>("ORDER BY rowid"); });
    ASSERT_EQ(vouchers.size(), 80u);
    QStringList numbers;
    for (const auto& t : vouchers) {
        numbers << t.voucherNo;
        // Each voucher's pre-digitization reference equals its voucher number read as an integer,
        // for example "1001" and 1001.
        EXPECT_EQ(t.preDigitizationRef, t.voucherNo.toLongLong()) << t.voucherNo.toStdString();
        EXPECT_FALSE(t.remarks.has_value());
        EXPECT_TRUE(t.description.has_value());
    }
    EXPECT_EQ(numbers.mid(0, 5), QStringList({"101", "102", "103", "1001", "1002"}));
    // The first 2000-series voucher sits at index 23, after 23 vouchers numbered 101 to 1xxx.
    EXPECT_EQ(numbers.mid(23, 2), QStringList({"2001", "2002"}));
    EXPECT_EQ(numbers.last(), "6012");

    const Transaction& first = vouchers.front();
    EXPECT_EQ(first.transactionDate, "2026-04-01");
    EXPECT_EQ(first.amount, 433592);
    EXPECT_EQ(first.description, QString("Union Bank Marrowby Opening Balance"));
    EXPECT_FALSE(first.memberId.has_value());
}

TEST_F(SampleSet, DonorDescriptionsNameTheDonorAndFamily) {
    db->runSync([](Sql& sql) {
        // Finds a voucher by number, then the donor its member_id points to.
        const auto donorOf = [&](const char* voucher) {
            const auto t =
                sql.selectOne<Transaction>("WHERE voucher_no = ?", {QString::fromLatin1(voucher)});
            return std::pair{*t, *sql.selectOne<Donor>("WHERE id = ?", {*t->memberId})};
        };
        const auto [v1101, d1] = donorOf("1101");
        EXPECT_EQ(d1.donorCode, 1);
        // A description is an optional prefix ("Food Sponsor", "Jul-Sep"), then the year, the
        // donor name and the family name, joined by single spaces.
        EXPECT_EQ(v1101.description, "2026 " + d1.donorName + " " + *d1.donorFamilyName);
        const auto [v3004, d14] = donorOf("3004");
        EXPECT_EQ(d14.donorCode, 14);
        EXPECT_EQ(v3004.description,
                  "Food Sponsor 2026 " + d14.donorName + " " + *d14.donorFamilyName);
        const auto [v5003, d11] = donorOf("5003");
        EXPECT_EQ(v5003.description, "Jul-Sep 2026 " + d11.donorName + " " + *d11.donorFamilyName);
    });
}

TEST_F(SampleSet, DonorCodeElevenFindsTheDonorOfItsThreeVouchers) {
    const auto numbers = db->runSync([](Sql& sql) {
        const auto donor = sql.selectOne<Donor>("WHERE donor_code = ?", {qint64(11)});
        QStringList out;
        for (const auto& t :
             sql.select<Transaction>("WHERE member_id = ? ORDER BY rowid", {donor->id}))
            out << t.voucherNo;
        return out;
    });
    EXPECT_EQ(numbers, QStringList({"1110", "3001", "5003"}));
}

TEST_F(SampleSet, DonorsAndMembersFollowTheStatedForms) {
    db->runSync([](Sql& sql) {
        const auto donors = sql.select<Donor>("ORDER BY rowid");
        ASSERT_EQ(donors.size(), 20u);
        // Every phone shares the first donor's first eight digits, followed by the two-digit code;
        // code 7 gives prefix + "07".
        const QString prefix = donors.front().phoneNumber->left(8);
        QSet<QString> families;
        const char* regions[] = {"C", "N", "S", "E", "W"};
        for (const Donor& d : donors) {
            SCOPED_TRACE(d.donorCode);
            // The donor's position in rowid order plus one must equal its code, so donors were
            // written in code order.
            EXPECT_EQ(d.donorCode, qint64(&d - &donors.front()) + 1);
            EXPECT_EQ(d.donorName.split(' ').size(), 2);
            ASSERT_TRUE(d.donorFamilyName);
            families.insert(*d.donorFamilyName);
            EXPECT_EQ(d.phoneNumber, prefix + QString("%1").arg(d.donorCode, 2, 10, QChar('0')));
            // Regions cycle by code: code 6 gives (6 - 1) % 5 = 0, which is "C".
            EXPECT_EQ(d.regionCode, QString(regions[(d.donorCode - 1) % 5]));
            EXPECT_FALSE(d.email || d.address || d.familyPhotoPath);
        }
        EXPECT_EQ(families.size(), 20);
        EXPECT_TRUE(QRegularExpression("^[0-9]{8}$").match(prefix).hasMatch());

        const auto members = sql.select<DonorFamily>("ORDER BY rowid");
        ASSERT_EQ(members.size(), 26u);
        for (const DonorFamily& m : members) {
            SCOPED_TRACE(m.familyMemberCode);
            // A member code is donor code × 100 + role. For example, 1003 is donor 10, role 3.
            // Role 1 is the head (HD), role 2 is WI, and any other role is SO.
            const qint64 code = m.familyMemberCode / 100;
            const int role = int(m.familyMemberCode % 100);
            const Donor& d = donors[size_t(code - 1)];
            EXPECT_EQ(m.donorId, d.id);
            const QString headFirst = d.donorName.section(' ', 0, 0);
            if (role == 1) {
                EXPECT_EQ(m.relationCode, QString("HD"));
                EXPECT_EQ(m.familyMemberName, d.donorName);
                EXPECT_EQ(m.phoneNumber, d.phoneNumber);
            } else {
                EXPECT_EQ(m.relationCode, QString(role == 2 ? "WI" : "SO"));
                EXPECT_EQ(m.familyMemberName.section(' ', 1), headFirst);
                EXPECT_EQ(m.familyMemberName.split(' ').size(), 2);
                if (m.familyMemberCode == 103)
                    EXPECT_FALSE(m.phoneNumber.has_value());
                else
                    EXPECT_EQ(m.phoneNumber, prefix + QString::number(2 * code + 17 + role));
            }
            // value_or("") makes a missing birth date fail the pattern.
            EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}$")
                            .match(m.dateOfBirth.value_or(""))
                            .hasMatch());
        }
        EXPECT_EQ(members.front().dateOfBirth, QString("1965-03-27"));
        EXPECT_EQ(members.back().familyMemberCode, 1003);
        EXPECT_EQ(members.back().dateOfBirth, QString("1989-09-08"));
    });
}

TEST_F(SampleSet, HeadsListIncomeBeforeExpenseBySequence) {
    const auto heads =
        db->runSync([](Sql& sql) { return sql.select<AccountHead>("ORDER BY sequence"); });
    ASSERT_EQ(heads.size(), 33u);
    for (size_t i = 0; i < heads.size(); ++i)
        EXPECT_EQ(heads[i].category, i < 17 ? "Income" : "Expense")
            << heads[i].headName.toStdString();
    EXPECT_EQ(heads.front().headName, "Opening Balance - Bank");
    EXPECT_EQ(heads[17].headName, "Salary - Nurse");
    EXPECT_EQ(heads[17].sequence, 101);
    EXPECT_EQ(heads.back().headName, "Other Expenses");
}

TEST_F(SampleSet, EveryIdIsAFreshLowerCaseVersionFourUuid) {
    const auto allIds = db->runSync([](Sql& sql) {
        QStringList out;
        // UNION ALL keeps duplicate ids, so the uniqueness check below can catch two tables
        // sharing one.
        auto& st =
            sql.prepare("SELECT id FROM relationships UNION ALL SELECT id FROM regions UNION ALL "
                        "SELECT id FROM account_heads UNION ALL SELECT id FROM donors UNION ALL "
                        "SELECT id FROM donor_families UNION ALL SELECT id FROM transactions");
        while (st.executeStep())
            out << QString::fromUtf8(st.getColumn(0).getText());
        return out;
    });
    ASSERT_EQ(allIds.size(), 10 + 5 + 33 + 20 + 26 + 80);
    // Version-4 form: the third group starts with 4 and the fourth with 8, 9, a or b, all lower
    // case.
    const QRegularExpression v4(
        "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    for (const QString& id : allIds)
        EXPECT_TRUE(v4.match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(QSet<QString>(allIds.begin(), allIds.end()).size(), allIds.size());

    // A second seed elsewhere gets new ids.
    auto other = testing_support::emptyDatabase();
    other->transactionSync([](Sql& sql) { SampleData::seed(sql); });
    const auto otherHead =
        other->runSync([](Sql& sql) { return sql.selectOne<AccountHead>("ORDER BY rowid"); });
    // A separate seed must not reuse an id from this one, so the ids are generated at seed time.
    EXPECT_FALSE(allIds.contains(otherHead->id));
}

TEST_F(SampleSet, DeletingDonorOneIsRefusedUntilItsVouchersGoThenItTakesItsFamily) {
    const auto deleteDonorOne = [&] {
        return db->runSync(
            [](Sql& sql) { return sql.deleteWhere<Donor>("donor_code = ?", {qint64(1)}); });
    };
    // Donor 1 still has two vouchers (1001 and 1101), so the delete must throw a foreign-key
    // error.
    try {
        deleteDonorOne();
        ADD_FAILURE() << "donor 1 was deleted while vouchers name it";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.isForeignKey()) << e.what();
    }
    db->runSync([](Sql& sql) {
        EXPECT_EQ(count(sql, "donors"), 20);
        EXPECT_EQ(count(sql, "donor_families"), 26);
        EXPECT_EQ(sql.deleteWhere<Transaction>("voucher_no IN ('1001', '1101')", {}), 2);
    });
    EXPECT_EQ(deleteDonorOne(), 1);
    db->runSync([](Sql& sql) {
        // Once its vouchers are gone the donor can be deleted, and its three members 101, 102 and
        // 103 go with it: 26 - 3 = 23.
        EXPECT_EQ(count(sql, "donor_families"), 23);
        EXPECT_EQ(
            sql.scalarInt(
                "SELECT COUNT(*) FROM donor_families WHERE family_member_code IN (101, 102, 103)"),
            0);
    });
}

TEST_F(SampleSet, SeedingANonEmptyDatabaseFailsAndTheTransactionKeepsItAsItWas) {
    db->runSync([](Sql& sql) { sql.deleteWhere<Transaction>("voucher_no = '101'", {}); });
    // Removing voucher 101 leaves the other tables full, so seeding again throws. Ten
    // relationships and 79 vouchers afterwards show the failed seed added nothing and the earlier
    // delete stands.
    EXPECT_THROW(db->transactionSync([](Sql& sql) { SampleData::seed(sql); }), DatabaseError);
    db->runSync([](Sql& sql) {
        EXPECT_EQ(count(sql, "relationships"), 10);
        EXPECT_EQ(count(sql, "transactions"), 79);
    });
}

// Deleting one sample voucher and switching to actual gives a different, empty database. Switching
// back returns the same database object with 79 vouchers, so the sample is not seeded again.
TEST(SampleScope, FirstStatementSeesTheWholeSetAndSwitchingModesKeepsTheSameDatabase) {
    testing_support::TestScope ts;
    AppScope& scope = *ts.scope;
    scope.setMode(DbMode::sample);
    auto sample = scope.database();
    // The very first statement issued after the database is handed out.
    EXPECT_EQ(await(sample->run([](Sql& sql) { return count(sql, "transactions"); })), 80);
    await(sample->run([](Sql& sql) { sql.deleteWhere<Transaction>("voucher_no = '6012'", {}); }));

    scope.setMode(DbMode::actual);
    auto actual = scope.database();
    EXPECT_NE(actual, sample);
    EXPECT_EQ(await(actual->run([](Sql& sql) { return count(sql, "transactions"); })), 0);

    scope.setMode(DbMode::sample);
    EXPECT_EQ(scope.database(), sample);
    EXPECT_EQ(await(scope.database()->run([](Sql& sql) { return count(sql, "transactions"); })),
              79);
}

TEST(SampleScope, SampleDatabaseIsSeededBeforeAnyoneUsesIt) {
    testing_support::TestScope ts;
    // No mode stored: the scope starts in Sample mode.
    const auto counts = await(ts.scope->database()->run([](Sql& sql) {
        return std::pair{count(sql, "account_heads"), count(sql, "donor_families")};
    }));
    EXPECT_EQ(counts, (std::pair<qint64, qint64>(33, 26)));
}

} // namespace
