#pragma once

#include <QtGlobal>
#include <span>

class Sql;
namespace books {
class BookWriter;
}

// The fictitious demo set of the Sample mode: 10 relationships, 5 regions, 33 account heads,
// 20 donors, 26 family members and 80 vouchers of April to June 2026, each row with a new id.
// Writes into empty tables; opens no transaction itself (the caller wraps it in one).
class SampleData {
public:
    // One head of the demo chart: income heads are numbered from 1 and expense heads from 101,
    // so ordering by sequence lists every income head first.
    struct HeadSpec {
        const char* headName;
        const char* category;
        qint64 sequence;
    };

    // Writes the whole set. Any failed write (for example because the tables were not empty)
    // propagates, and the caller's transaction undoes the rest.
    static void seed(Sql& sql);
    // The same, every record written through the books' writer of the operation that seeds.
    static void seed(books::BookWriter& writer);

    // The chart of account heads in writing order (also used for synthetic ledgers).
    static std::span<const HeadSpec> accountHeads();

private:
    static void write(books::BookWriter& writer);
};
