#pragma once

#include "database/rows.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Sql;
class SqlRow;
struct GlobalSettings;

// One voucher of the period as plain values, made on demand (for a dialog or a check); the
// ledger itself keeps its rows compact.
struct VoucherView {
    Transaction tx;
    AccountHead head;     // the voucher's head, or placeholderHead() when it is gone
    QString computedDesc; // description + donor name + family name + "(code)"
    const Donor* donor = nullptr; // into PeriodLedger::donors; null when none or not found
};

// The accounting period's vouchers, newest date first and, within a date, last inserted first,
// with the heads and donors they were resolved against and the period's totals.
//
// A million vouchers must fit in a few hundred megabytes, so a row is a small fixed record: its
// texts sit as UTF-8 in one buffer, its head and donor are indexes into `heads` and `donors`, its
// date an index into the period's distinct date texts. Display strings are made per call.
class PeriodLedger {
public:
    std::vector<AccountHead> heads; // as the database returned them
    std::vector<Donor> donors;      // as the database returned them
    double income = 0; // vouchers whose head's category is exactly "Income" (or whose head is gone)
    double expense = 0; // every other voucher
    double balance() const { return income - expense; }

    // Appends a voucher, resolving its head and donor against `heads` and `donors` (set those
    // first; the first of equal ids wins) and adding its amount to the totals.
    void append(const Transaction& tx);

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    bool isIncome(size_t row) const { return rowAt(row).flags & kIncome; }
    double amount(size_t row) const { return rowAt(row).amount; }
    QString date(size_t row) const;
    QString voucherNo(size_t row) const;
    // The voucher's head, or the placeholder when it is gone.
    const AccountHead& head(size_t row) const;
    // The voucher's donor; null when it names none or the donor is gone.
    const Donor* donor(size_t row) const;
    bool hasMember(size_t row) const { return rowAt(row).flags & kMember; }
    std::optional<qint64> ledgerRef(size_t row) const;
    // The text that stands for the voucher in tables: its description, then — when its donor
    // exists — the donor's part, joined by a single blank.
    QString computedDescription(size_t row) const;
    Transaction transaction(size_t row) const;
    VoucherView view(size_t row) const;

    // Raw UTF-8 of the texts the browser's search looks in.
    std::string_view descriptionBytes(size_t row) const;
    std::string_view voucherNoBytes(size_t row) const;
    std::string_view dateBytes(size_t row) const;
    // Index of the row's head in `heads`, -1 when gone; index of its date text among dateCount().
    qint32 headIndex(size_t row) const { return rowAt(row).head; }
    qint32 donorIndex(size_t row) const { return rowAt(row).donor; }
    uint32_t dateIndex(size_t row) const { return rowAt(row).date; }
    size_t dateCount() const { return m_dateStart.size(); }
    std::string_view dateText(uint32_t index) const;
    // The donor's part of a computed description: name, family name (when not empty), "(code)".
    QString donorPart(qint32 donor) const;

    // Builds the look-ups from ids to heads and donors (after heads and donors are set).
    void resolveAgainstMasters();
    // Appends one row of the period query (the column order of Transaction::columnList()).
    void appendRow(const SqlRow& row);

private:
    enum Flag : uint8_t {
        kIncome = 1,
        kMember = 2,      // member_id is not NULL
        kDescription = 4, // description is not NULL
        kRemarks = 8,     // remarks is not NULL
        kLedgerRef = 16,  // pre_digitization_ref is not NULL
        kHeadIdText = 32, // the head is gone: its id is kept among the texts
        kMemberText = 64, // the donor is gone: the member id is kept among the texts
        kPackedId = 128,  // the id is a lower-case UUID, kept as its 16 bytes
    };
    struct Row {
        double amount;
        uint64_t texts; // where the row's texts begin: block index << 32 | offset in the block
        uint32_t date;
        qint32 head;  // into heads, -1 when gone
        qint32 donor; // into donors, -1 when none or gone
        uint8_t flags;
    };
    // The row's texts, in order: the ledger reference (when not NULL, as a variable-length
    // number), id, voucher number, description, remarks, head id (when the head is gone), member
    // id (when the donor is gone); each text after its length, a packed id without one.
    enum Text { Id, VoucherNo, Description, Remarks, HeadId, MemberId };

    std::string_view text(size_t row, Text which) const; // not for Id
    QString id(size_t row) const;
    static void pushId(std::string& out, std::string_view id, uint8_t& flags);
    // Rows and texts live in blocks that are filled and never moved: a growing period is not
    // copied to a buffer twice its size (and the freed one kept by the allocator) on the way.
    static constexpr int kRowShift = 16;
    static constexpr size_t kTextBlock = size_t(4) << 20;
    const Row& rowAt(size_t row) const
    {
        return m_rowBlocks[row >> kRowShift][row & ((size_t(1) << kRowShift) - 1)];
    }
    const char* textsOf(const Row& row) const
    {
        return m_textBlocks[row.texts >> 32].data() + uint32_t(row.texts);
    }
    static void pushText(std::string& out, std::string_view bytes);
    uint32_t internDate(std::string_view bytes);
    qint32 findHead(std::string_view id) const;
    qint32 findDonor(std::string_view id) const;
    struct Fields;
    void add(const Fields& f);

    std::vector<std::vector<Row>> m_rowBlocks;
    std::vector<std::string> m_textBlocks;
    size_t m_size = 0;
    std::string m_dates;               // the distinct date texts, one after another
    std::vector<uint64_t> m_dateStart; // where each begins in m_dates
    struct IdHash {
        using is_transparent = void;
        size_t operator()(std::string_view id) const noexcept
        {
            return std::hash<std::string_view>{}(id);
        }
    };
    using IdIndex = std::unordered_map<std::string, qint32, IdHash, std::equal_to<>>;
    // Ids in UTF-8 → index into heads / donors; the first of equal ids wins.
    IdIndex m_headIds;
    IdIndex m_donorIds;
    std::vector<QString> m_donorParts;
    bool m_resolved = false;
};

// The vouchers whose date text lies in [start, end] (both included, text comparison), newest first.
std::vector<Transaction> selectPeriodVouchers(Sql& sql, const QString& startText,
                                              const QString& endText);

// The query behind loadPeriodLedger(), with two parameters: the first and the last date text.
QString periodLedgerQuery();

// Reads heads, the period's vouchers and donors and resolves each voucher's head and donor by
// look-up. Runs on the database's worker.
PeriodLedger loadPeriodLedger(Sql& sql, const GlobalSettings& settings);
