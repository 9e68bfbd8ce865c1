#pragma once

class Sql;

// The fictitious demo set of the Sample mode: 10 relationships, 5 regions, 33 account heads,
// 20 donors, 26 family members and 80 vouchers of April to June 2026, each row with a new id.
// Writes into empty tables; opens no transaction itself (the caller wraps it in one).
class SampleData {
public:
    static void seed(Sql& sql);
};
