/*
 * Loads the accounting period's vouchers into a compact in-memory ledger and rebuilds their fields
 * on demand. loadPeriodLedger reads heads and donors, builds the id look-ups with
 * resolveAgainstMasters, then streams each query row through appendRow; append does the same for a
 * Transaction. Both fill a Fields of borrowed views and hand it to add. add resolves head and
 * donor to indexes, interns the date, packs the texts into a fixed-capacity block and adds the
 * amount to income or expense. Accessors such as id, text and ledgerRef decode a row's texts in
 * the order add wrote them, using the row's flags to know which optional pieces are present.
 */
#include "services/period_ledger.h"

#include "database/errors.h"
#include "database/sql.h"
#include "database/sql_row.h"
#include "providers/global_settings.h"

#include <QStringList>
#include <algorithm>
#include <cstring>

namespace {

// Shared by selectPeriodVouchers and periodLedgerQuery so both filter and order alike. Dates
// compare as text with both bounds included, and rowid DESC puts the last inserted first within a
// date. internDate relies on this date order.
const char* const kPeriodTail = "WHERE transaction_date >= ? AND transaction_date <= ? "
                                "ORDER BY transaction_date DESC, rowid DESC";

QString fromBytes(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

bool isAscii(std::string_view bytes)
{
    // An empty id counts as ASCII; any byte of 0x80 or above does not.
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Ids are compared as the texts they decode to: bytes that are not valid UTF-8 are looked up in
// the form their decoded text encodes back to, as the QString comparison did.
template <class Index> qint32 lookUp(const Index& index, std::string_view id)
{
    // The transparent hash lets an ASCII id be found as a string_view without building a
    // std::string. The temporary string of the other branch lives until the end of this
    // initialisation, which covers the find.
    auto it =
        isAscii(id) ? index.find(id) : index.find(std::string_view(fromBytes(id).toStdString()));
    return it == index.end() ? -1 : it->second;
}

void appendLength(std::string& out, uint64_t n)
{
    // Seven bits per byte, lowest first, with the high bit set on every byte but the last. 300 is
    // 0b1_0010_1100, so it is written as 0xAC then 0x02. A full 64-bit value takes ten bytes,
    // which is the per-length bound used in add.
    while (n >= 0x80) {
        out.push_back(char(n | 0x80));
        n >>= 7;
    }
    out.push_back(char(n));
}

uint64_t readLength(const char*& p)
{
    uint64_t n = 0;
    // Reverses appendLength and leaves p just past the number. 0xAC 0x02 gives 0x2C | 2 << 7 =
    // 300.
    for (int shift = 0;; shift += 7) {
        const auto b = static_cast<unsigned char>(*p++);
        n |= uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80))
            return n;
    }
}

[[noreturn]] void nullInNotNull(const SqlRow& row, int i)
{
    throw DatabaseError(
        QStringLiteral("Unexpected NULL in column %1").arg(QString::fromUtf8(row.name(i))));
}

// The type is asked before the text: asking for the text converts a number in place.
std::string_view requiredText(const SqlRow& row, int i)
{
    // A NULL throws, but an empty text is accepted.
    if (row.isNull(i))
        nullInNotNull(row, i);
    return row.utf8(i);
}

} // namespace

// The views borrow from the caller's strings or from the current SqlRow, so they are valid only
// for the add call. add copies their bytes into the text blocks. The has flags tell NULL apart
// from an empty text.
struct PeriodLedger::Fields {
    std::string_view id, headId, date, voucherNo, memberId, description, remarks;
    double amount = 0;
    qint64 ledgerRef = 0;
    bool hasMember = false, hasDescription = false, hasRemarks = false, hasLedgerRef = false;
};

void PeriodLedger::resolveAgainstMasters()
{
    // Rebuilds from scratch. try_emplace keeps the first index when ids repeat. m_donorParts
    // follows donors index for index. A donor named "A" with an empty family name and code 7
    // becomes "A (7)".
    m_resolved = true;
    m_headIds.clear();
    m_donorIds.clear();
    for (size_t i = 0; i < heads.size(); ++i)
        m_headIds.try_emplace(heads[i].id.toStdString(), qint32(i));
    for (size_t i = 0; i < donors.size(); ++i)
        m_donorIds.try_emplace(donors[i].id.toStdString(), qint32(i));
    m_donorParts.clear();
    m_donorParts.reserve(donors.size());
    for (const Donor& d : donors) {
        QStringList parts{d.donorName};
        if (d.donorFamilyName && !d.donorFamilyName->isEmpty())
            parts << *d.donorFamilyName;
        parts << QStringLiteral("(%1)").arg(d.donorCode);
        m_donorParts.push_back(parts.join(QLatin1Char(' ')));
    }
}

qint32 PeriodLedger::findHead(std::string_view id) const
{
    return lookUp(m_headIds, id);
}

qint32 PeriodLedger::findDonor(std::string_view id) const
{
    return lookUp(m_donorIds, id);
}

void PeriodLedger::pushText(std::string& out, std::string_view bytes)
{
    appendLength(out, bytes.size());
    out.append(bytes);
}

uint32_t PeriodLedger::internDate(std::string_view bytes)
{
    // The period arrives sorted by date, so a date repeats the row before it or is new.
    if (!m_dateStart.empty() && dateText(uint32_t(m_dateStart.size() - 1)) == bytes)
        return uint32_t(m_dateStart.size() - 1);
    // Only the previous date is compared, so a date that comes back after another one gets a
    // second entry. dateText finds a date's end at the next start.
    m_dateStart.push_back(m_dates.size());
    m_dates.append(bytes);
    return uint32_t(m_dateStart.size() - 1);
}

void PeriodLedger::add(const Fields& f)
{
    // Resolves lazily, for callers that use append without calling resolveAgainstMasters first.
    if (!m_resolved)
        resolveAgainstMasters();
    Row row{};
    row.amount = f.amount;
    row.date = internDate(f.date);
    row.head = findHead(f.headId);
    row.donor = f.hasMember ? findDonor(f.memberId) : -1;
    // A voucher whose head was not found counts as income, as in periodTotalsQuery. The category
    // must equal "Income" exactly.
    const bool incomeRow =
        row.head < 0 || heads[size_t(row.head)].category == QLatin1String("Income");
    row.flags = uint8_t((incomeRow ? kIncome : 0) | (f.hasMember ? kMember : 0) |
                        (f.hasDescription ? kDescription : 0) | (f.hasRemarks ? kRemarks : 0) |
                        (f.hasLedgerRef ? kLedgerRef : 0) | (row.head < 0 ? kHeadIdText : 0) |
                        (f.hasMember && row.donor < 0 ? kMemberText : 0));

    // A row's texts stay together in one block; ten bytes bound each length.
    const size_t bound = 70 + f.id.size() + f.voucherNo.size() + f.description.size() +
                         f.remarks.size() + f.headId.size() + f.memberId.size();
    // A new block is opened when the current one lacks room for this row's worst case. It reserves
    // at least kTextBlock bytes, so an oversized row gets a block of its own. Because a block
    // never grows past its capacity, its data never moves and stored offsets stay valid. The 70 in
    // the bound is seven numbers of at most ten bytes each.
    if (m_textBlocks.empty() ||
        m_textBlocks.back().capacity() - m_textBlocks.back().size() < bound) {
        m_textBlocks.emplace_back().reserve(std::max(kTextBlock, bound));
    }
    std::string& out = m_textBlocks.back();
    // The block index goes in the high 32 bits and the byte offset in the low 32.
    row.texts = uint64_t(m_textBlocks.size() - 1) << 32 | out.size();
    if (f.hasLedgerRef) // zigzag: small negative references stay short too
        appendLength(out, (uint64_t(f.ledgerRef) << 1) ^ uint64_t(f.ledgerRef >> 63));
    // This order must match the order that id(), text() and ledgerRef() read back.
    pushId(out, f.id, row.flags);
    pushText(out, f.voucherNo);
    pushText(out, f.description);
    pushText(out, f.remarks);
    if (row.flags & kHeadIdText)
        pushText(out, f.headId);
    if (row.flags & kMemberText)
        pushText(out, f.memberId);
    if (incomeRow)
        income += f.amount;
    else
        expense += f.amount;
    // Each row block holds 65536 rows. A new block starts when m_size reaches the next multiple,
    // e.g. 65536 >> 16 == 1 == one block. The full reserve keeps a block from reallocating.
    if ((m_size >> kRowShift) == m_rowBlocks.size())
        m_rowBlocks.emplace_back().reserve(size_t(1) << kRowShift);
    m_rowBlocks.back().push_back(row);
    ++m_size;
}

void PeriodLedger::append(const Transaction& tx)
{
    // Local copies are needed because Fields holds only views, and these strings must outlive add.
    const std::string id = tx.id.toStdString(), headId = tx.headId.toStdString(),
                      date = tx.transactionDate.toStdString(),
                      voucherNo = tx.voucherNo.toStdString(),
                      memberId = tx.memberId.value_or(QString()).toStdString(),
                      description = tx.description.value_or(QString()).toStdString(),
                      remarks = tx.remarks.value_or(QString()).toStdString();
    Fields f;
    f.id = id;
    f.headId = headId;
    f.date = date;
    f.voucherNo = voucherNo;
    f.memberId = memberId;
    f.description = description;
    f.remarks = remarks;
    f.amount = tx.amount;
    // The 0 is ignored unless hasLedgerRef is set.
    f.ledgerRef = tx.preDigitizationRef.value_or(0);
    f.hasMember = tx.memberId.has_value();
    f.hasDescription = tx.description.has_value();
    f.hasRemarks = tx.remarks.has_value();
    f.hasLedgerRef = tx.preDigitizationRef.has_value();
    add(f);
}

void PeriodLedger::appendRow(const SqlRow& row)
{
    // Columns as in Transaction::columnList().
    Fields f;
    // Columns 0 to 4 must not be NULL. The amount is checked on its own because it is read as a
    // real, not text.
    f.id = requiredText(row, 0);
    f.headId = requiredText(row, 1);
    if (row.isNull(2))
        nullInNotNull(row, 2);
    f.amount = row.real(2);
    f.date = requiredText(row, 3);
    f.voucherNo = requiredText(row, 4);
    f.hasMember = !row.isNull(5);
    // Nullable columns are read only when present and are otherwise left as empty views.
    f.memberId = f.hasMember ? row.utf8(5) : std::string_view();
    f.hasDescription = !row.isNull(6);
    f.description = f.hasDescription ? row.utf8(6) : std::string_view();
    f.hasRemarks = !row.isNull(7);
    f.remarks = f.hasRemarks ? row.utf8(7) : std::string_view();
    f.hasLedgerRef = !row.isNull(8);
    f.ledgerRef = f.hasLedgerRef ? row.integer(8) : 0;
    add(f);
}

void PeriodLedger::pushId(std::string& out, std::string_view id, uint8_t& flags)
{
    // Ids the program makes are lower-case UUIDs: 16 bytes instead of 37.
    static constexpr std::string_view hex = "0123456789abcdef";
    // Packing needs exactly 36 characters, dashes at 8, 13, 18 and 23, and lower-case hex
    // elsewhere. An upper-case UUID fails the test and is stored as length-prefixed text.
    bool uuid = id.size() == 36;
    for (size_t i = 0; uuid && i < id.size(); ++i)
        uuid =
            (i == 8 || i == 13 || i == 18 || i == 23) ? id[i] == '-' : hex.find(id[i]) != hex.npos;
    if (!uuid) {
        pushText(out, id);
        return;
    }
    flags |= kPackedId;
    // Each step takes two hex digits as one byte and skips a dash first. At i = 8 the dash moves i
    // to 9, and digits 9 and 10 form a byte. The 32 digits give 16 bytes with no length prefix.
    for (size_t i = 0; i < id.size(); i += 2) {
        if (id[i] == '-')
            ++i;
        out.push_back(char(hex.find(id[i]) << 4 | hex.find(id[i + 1])));
    }
}

QString PeriodLedger::id(size_t rowIndex) const
{
    const Row& row = rowAt(rowIndex);
    const char* p = textsOf(row);
    if (row.flags & kLedgerRef)
        readLength(p);
    // A length-prefixed id is returned as it was stored.
    if (!(row.flags & kPackedId)) {
        const uint64_t n = readLength(p);
        return fromBytes({p, size_t(n)});
    }
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(36);
    // Dashes go before bytes 4, 6, 8 and 10, which restores the 8-4-4-4-12 form.
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += QLatin1Char('-');
        const auto b = static_cast<unsigned char>(p[i]);
        out += QLatin1Char(hex[b >> 4]);
        out += QLatin1Char(hex[b & 15]);
    }
    return out;
}

std::string_view PeriodLedger::text(size_t rowIndex, Text which) const
{
    const Row& row = rowAt(rowIndex);
    const char* p = textsOf(row);
    if (row.flags & kLedgerRef)
        readLength(p);
    if (row.flags & kPackedId)
        p += 16;
    else
        p += readLength(p);
    // After the id, a text of kind k sits behind k - 1 earlier lengths. Description (2) skips the
    // voucher number, and MemberId (5) skips four texts, or three when no head id was stored.
    // HeadId is present only with kHeadIdText, and callers check the flag first.
    int skip = int(which) - 1;
    if (which == MemberId && !(row.flags & kHeadIdText))
        --skip; // no head id stored before it
    for (int i = 0; i < skip; ++i)
        p += readLength(p);
    const uint64_t n = readLength(p);
    return {p, size_t(n)};
}

std::string_view PeriodLedger::dateText(uint32_t index) const
{
    const uint64_t begin = m_dateStart[index];
    const uint64_t end = index + 1 < m_dateStart.size() ? m_dateStart[index + 1] : m_dates.size();
    return std::string_view(m_dates).substr(begin, end - begin);
}

std::string_view PeriodLedger::descriptionBytes(size_t row) const
{
    return text(row, Description);
}
std::string_view PeriodLedger::voucherNoBytes(size_t row) const
{
    return text(row, VoucherNo);
}
std::string_view PeriodLedger::dateBytes(size_t row) const
{
    return dateText(rowAt(row).date);
}

QString PeriodLedger::date(size_t row) const
{
    return fromBytes(dateBytes(row));
}
QString PeriodLedger::voucherNo(size_t row) const
{
    return fromBytes(voucherNoBytes(row));
}

const AccountHead& PeriodLedger::head(size_t row) const
{
    // The placeholder is built once, on the first call, and shared by every row whose head is
    // gone.
    static const AccountHead placeholder = placeholderHead();
    const qint32 h = rowAt(row).head;
    return h < 0 ? placeholder : heads[size_t(h)];
}

const Donor* PeriodLedger::donor(size_t row) const
{
    const qint32 d = rowAt(row).donor;
    return d < 0 ? nullptr : &donors[size_t(d)];
}

std::optional<qint64> PeriodLedger::ledgerRef(size_t row) const
{
    const Row& r = rowAt(row);
    if (!(r.flags & kLedgerRef))
        return std::nullopt;
    const char* p = textsOf(r);
    const uint64_t z = readLength(p);
    // Undoes the zigzag: z = 3 gives 1 ^ -1 = -2.
    return qint64(z >> 1) ^ -qint64(z & 1);
}

QString PeriodLedger::donorPart(qint32 donor) const
{
    return m_donorParts[size_t(donor)];
}

QString PeriodLedger::computedDescription(size_t row) const
{
    const QString desc = fromBytes(descriptionBytes(row));
    const qint32 d = rowAt(row).donor;
    if (d < 0)
        return desc;
    // An empty description yields the donor part alone, with no leading blank.
    return desc.isEmpty() ? m_donorParts[size_t(d)]
                          : desc + QLatin1Char(' ') + m_donorParts[size_t(d)];
}

Transaction PeriodLedger::transaction(size_t row) const
{
    const Row& r = rowAt(row);
    Transaction tx;
    tx.id = id(row);
    // When the head is gone, the id kept among the texts stands in for the master's id.
    tx.headId = r.head < 0 ? fromBytes(text(row, HeadId)) : heads[size_t(r.head)].id;
    tx.amount = r.amount;
    tx.transactionDate = date(row);
    tx.voucherNo = voucherNo(row);
    if (r.flags & kMember)
        tx.memberId = r.donor < 0 ? fromBytes(text(row, MemberId)) : donors[size_t(r.donor)].id;
    if (r.flags & kDescription)
        tx.description = fromBytes(text(row, Description));
    if (r.flags & kRemarks)
        tx.remarks = fromBytes(text(row, Remarks));
    // ledgerRef gives nullopt when the flag is unset, so NULL survives the round trip.
    tx.preDigitizationRef = ledgerRef(row);
    return tx;
}

VoucherView PeriodLedger::view(size_t row) const
{
    return {transaction(row), head(row), computedDescription(row), donor(row)};
}

std::vector<Transaction> selectPeriodVouchers(Sql& sql, const QString& startText,
                                              const QString& endText)
{
    return sql.select<Transaction>(QLatin1String(kPeriodTail), {startText, endText});
}

QString periodLedgerQuery()
{
    // The columns come in Transaction::columnList order, which appendRow reads by position.
    return QStringLiteral("SELECT %1 FROM %2 %3")
        .arg(Transaction::columnList(), QLatin1String(Transaction::table.name),
             QLatin1String(kPeriodTail));
}

PeriodLedger loadPeriodLedger(Sql& sql, const GlobalSettings& settings)
{
    PeriodLedger ledger;
    // Heads and donors must be loaded and resolved before any row arrives, because add turns ids
    // into indexes into them.
    ledger.heads = sql.select<AccountHead>();
    ledger.donors = sql.select<Donor>();
    ledger.resolveAgainstMasters();

    // Straight from the statement into the compact rows: no per-cell objects on a million rows.
    static const QString query = periodLedgerQuery();
    // The query text is built once and reused on later loads.
    sql.forEachRow(query, {settings.periodStartText(), settings.periodEndText()},
                   [&ledger](const SqlRow& row) { ledger.appendRow(row); });
    return ledger;
}
