/*
 * Keeps the edit log in the edit_log table as a hash chain. append reads the newest entry, numbers
 * the new one just after it, fills in a missing id and time, seals it with SHA-256 over its UTF-8
 * fields and the previous seal, and inserts the row. verify walks the entries oldest first and
 * recomputes every seal. read, count and forEach share one column list and one filter-to-WHERE
 * builder, so they select the same entries. BulkAppend drops the record index for large imports
 * until finish rebuilds it, and start writes the first entry with each table's row count.
 */
#include "database/edit_log.h"

#include "database/sql.h"
#include "database/tables.h"
#include "platform/clock.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <openssl/evp.h>

#include <mutex>
#include <stdexcept>

namespace edit_log {

namespace {

// This order must match readEntry's indices and the ten placeholders in append's INSERT.
const QString kColumns = QStringLiteral(
    "seq, id, changed_at, operation, record_kind, record_id, label, changes, source, hash");

Entry readEntry(const SqlRow& r)
{
    Entry e;
    e.number = r.integer(0);
    const auto text = [&](int i) { return r.text(i); };
    e.id = text(1);
    e.changedAt = text(2);
    e.operation = text(3);
    e.recordKind = text(4);
    e.recordId = text(5);
    e.label = text(6);
    e.changes = text(7);
    e.source = text(8);
    e.hash = text(9);
    return e;
}

// An entry's fields as UTF-8, in the order they are sealed and stored.
struct Utf8Fields {
    // The seal's inputs in the order they are hashed. The hash itself is left out because it is
    // the output.
    QByteArray number, id, changedAt, operation, recordKind, recordId, label, changes, source;

    explicit Utf8Fields(const Entry& e)
        : number(QByteArray::number(e.number))
        , id(e.id.toUtf8())
        , changedAt(e.changedAt.toUtf8())
        , operation(e.operation.toUtf8())
        , recordKind(e.recordKind.toUtf8())
        , recordId(e.recordId.toUtf8())
        , label(e.label.toUtf8())
        , changes(e.changes.toUtf8())
        , source(e.source.toUtf8())
    {
    }
};

// One digest context per thread, used again for every seal: a fresh one costs more than sealing
// a short entry.
class Sealer {
public:
    // A failed allocation or fetch leaves a null pointer here, and seal reports it by throwing.
    Sealer()
        : m_ctx(EVP_MD_CTX_new())
        , m_md(EVP_MD_fetch(nullptr, "SHA256", nullptr))
    {
    }
    ~Sealer()
    {
        EVP_MD_free(m_md);
        EVP_MD_CTX_free(m_ctx);
    }
    Sealer(const Sealer&) = delete;
    Sealer& operator=(const Sealer&) = delete;

    // The fields joined by a separator no text of ours holds (so no two entries seal alike), then
    // the previous seal, hashed as one UTF-8 text.
    QString seal(const Utf8Fields& f, const QByteArray& previous)
    {
        // Written after every field, the last one included, so "ab" + "c" and "a" + "bc" hash
        // differently.
        static constexpr char kSeparator = 0x1f;
        if (!m_ctx || !m_md || EVP_DigestInit_ex(m_ctx, m_md, nullptr) != 1)
            throw std::runtime_error("SHA-256 is not available.");
        // Changing this order would change every seal, so existing logs would no longer verify.
        for (const QByteArray* part : {&f.number, &f.id, &f.changedAt, &f.operation, &f.recordKind,
                                       &f.recordId, &f.label, &f.changes, &f.source}) {
            EVP_DigestUpdate(m_ctx, part->constData(), size_t(part->size()));
            EVP_DigestUpdate(m_ctx, &kSeparator, 1);
        }
        // The previous seal follows with no separator; it is empty for the first entry.
        EVP_DigestUpdate(m_ctx, previous.constData(), size_t(previous.size()));
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_DigestFinal_ex(m_ctx, digest, &size);
        // Each digest byte becomes two lower-case hex digits, so SHA-256's 32 bytes give 64
        // characters.
        static constexpr char kHex[] = "0123456789abcdef";
        QString out(int(size) * 2, Qt::Uninitialized);
        QChar* c = out.data();
        for (unsigned int i = 0; i < size; ++i) {
            *c++ = QLatin1Char(kHex[digest[i] >> 4]);
            *c++ = QLatin1Char(kHex[digest[i] & 0xf]);
        }
        return out;
    }

private:
    EVP_MD_CTX* m_ctx;
    EVP_MD* m_md;
};

// A new entry's id: a UUID whose first 48 bits are the time in milliseconds and whose next 12
// count within the millisecond (version 7), so the log's id index grows at its end instead of
// at random places; the remaining 62 bits are random, so ids made on two computers do not meet.
QString newEntryId()
{
    // Shared by all threads in the process and guarded by the mutex, so the ids made in one
    // process only ever increase.
    static std::mutex mutex;
    static qint64 lastMs = 0;
    static quint32 counter = 0;
    qint64 ms = QDateTime::currentMSecsSinceEpoch();
    quint32 sequence = 0;
    {
        const std::lock_guard lock(mutex);
        // When the counter passes 0xfff, the id moves to the next millisecond. For example, the
        // 4097th id in millisecond 1000 becomes millisecond 1001 with count 0, and later calls
        // build on 1001.
        if (ms <= lastMs) {
            // The same millisecond (or the clock went back): count on from the last id.
            ms = lastMs;
            if (++counter > 0xfff) {
                ++ms;
                counter = 0;
            }
        } else {
            counter = 0;
        }
        lastMs = ms;
        sequence = counter;
    }
    const quint64 random = QRandomGenerator::global()->generate64();
    // The millisecond time fills the top 48 bits, 0x7000 sets the version digit 7, and the
    // sequence fills the low 12 bits.
    const quint64 high = (quint64(ms) << 16) | 0x7000u | sequence;
    // The top two bits become binary 10 (the variant), and the 62 random bits fill the rest.
    const quint64 low = (quint64(0x2) << 62) | (random >> 2);
    // Written digit by digit, as 8-4-4-4-12 lower-case hex: an import makes one per record.
    static constexpr char kHex[] = "0123456789abcdef";
    QString out(36, Qt::Uninitialized);
    QChar* c = out.data();
    // Each pass writes one byte as two hex digits: bytes 0–7 from high and 8–15 from low, with
    // dashes before bytes 4, 6, 8 and 10 to give 8-4-4-4-12.
    for (int i = 0; i < 16; ++i) {
        const quint64 half = i < 8 ? high : low;
        const int shift = 60 - 8 * (i % 8);
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *c++ = QLatin1Char('-');
        *c++ = QLatin1Char(kHex[(half >> shift) & 0xf]);
        *c++ = QLatin1Char(kHex[(half >> (shift - 4)) & 0xf]);
    }
    return out;
}

QString seal(const Utf8Fields& f, const QString& previous)
{
    // One Sealer per thread, so sealing needs no lock.
    thread_local Sealer sealer;
    return sealer.seal(f, previous.toUtf8());
}

} // namespace

QString hashOf(const Entry& e, const QString& previous)
{
    return seal(Utf8Fields(e), previous);
}

Head head(Sql& sql)
{
    Head h;
    // An empty log leaves count 0 and an empty hash, so the first entry is numbered 1 and sealed
    // after "".
    sql.forEachRow(QStringLiteral("SELECT seq, hash FROM edit_log ORDER BY seq DESC LIMIT 1"), {},
                   [&](const SqlRow& r) {
                       h.count = r.integer(0);
                       h.hash = r.text(1);
                   });
    return h;
}

Entry append(Sql& sql, Entry e)
{
    const Head last = head(sql);
    // If the head is entry 41, the new entry is 42 and is sealed after entry 41's hash.
    e.number = last.count + 1;
    if (e.id.isEmpty())
        e.id = newEntryId();
    if (e.changedAt.isEmpty())
        e.changedAt = Clock::current().nowUtc().toString(Qt::ISODateWithMs);
    // Each field is turned into UTF-8 once, for the seal and for the row: an import appends an
    // entry per record.
    const Utf8Fields f(e);
    e.hash = seal(f, last.hash);
    // The seal is hex, so its Latin-1 bytes are also its UTF-8 bytes.
    const QByteArray hash = e.hash.toLatin1();
    static const QString insert =
        QStringLiteral("INSERT INTO edit_log (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(kColumns);
    // Empty record kind, record id, label and changes are stored as NULL, while the seal was taken
    // over their empty text.
    const auto orNull = [](const QByteArray& utf8) {
        return utf8.isEmpty() ? Sql::Utf8Value(nullptr) : Sql::Utf8Value(QByteArrayView(utf8));
    };
    sql.execUtf8(insert, {e.number, QByteArrayView(f.id), QByteArrayView(f.changedAt),
                          QByteArrayView(f.operation), orNull(f.recordKind), orNull(f.recordId),
                          orNull(f.label), orNull(f.changes), QByteArrayView(f.source),
                          QByteArrayView(hash)});
    return e;
}

std::optional<Entry> entry(Sql& sql, qint64 number)
{
    std::optional<Entry> out;
    sql.forEachRow(QStringLiteral("SELECT %1 FROM edit_log WHERE seq = ?").arg(kColumns), {number},
                   [&](const SqlRow& r) { out = readEntry(r); });
    return out;
}

bool contains(Sql& sql, const QString& id)
{
    // A matching row yields 1; no row yields nullopt.
    return sql.scalarInt(QStringLiteral("SELECT 1 FROM edit_log WHERE id = ?"), {id}).has_value();
}

namespace {

// The filter as a WHERE clause (empty when it asks for nothing) and its arguments.
QString whereOf(const Filter& filter, std::vector<SqlValue>& args)
{
    QStringList where;
    const auto add = [&](const QString& clause, const QString& value) {
        // An empty filter field adds no clause and no argument.
        if (value.isEmpty())
            return;
        where << clause;
        args.push_back(value);
    };
    add(QStringLiteral("changed_at >= ?"), filter.fromUtc);
    add(QStringLiteral("changed_at < ?"), filter.toUtc);
    add(QStringLiteral("record_id = ?"), filter.recordId);
    add(QStringLiteral("record_kind = ?"), filter.recordKind);
    add(QStringLiteral("operation = ?"), filter.operation);
    // A case-insensitive substring search over four columns. coalesce covers the nullable label
    // and changes, and SQLite's lower folds only ASCII letters by default.
    if (!filter.text.isEmpty()) {
        where << QStringLiteral("(instr(lower(operation), lower(?)) > 0 OR "
                                "instr(lower(coalesce(label, '')), lower(?)) > 0 OR "
                                "instr(lower(coalesce(changes, '')), lower(?)) > 0 OR "
                                "instr(lower(source), lower(?)) > 0)");
        // Each of the four placeholders needs its own copy of the text.
        for (int i = 0; i < 4; ++i)
            args.push_back(filter.text);
    }
    return where.isEmpty() ? QString()
                           : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
}

} // namespace

std::vector<Entry> read(Sql& sql, const Filter& filter, qint64 limit, qint64 offset)
{
    std::vector<SqlValue> args;
    const QString sqlText = QStringLiteral("SELECT %1 FROM edit_log").arg(kColumns) +
                            whereOf(filter, args) +
                            QStringLiteral(" ORDER BY seq DESC LIMIT ? OFFSET ?");
    // SQLite treats a negative LIMIT as no limit, which gives read its "limit < 0: all".
    args.push_back(limit);
    args.push_back(offset);
    std::vector<Entry> out;
    sql.forEachRow(sqlText, args, [&](const SqlRow& r) { out.push_back(readEntry(r)); });
    return out;
}

qint64 count(Sql& sql, const Filter& filter)
{
    std::vector<SqlValue> args;
    // Uses the same WHERE as read, so a count agrees with the pages read returns.
    return sql
        .scalarInt(QStringLiteral("SELECT count(*) FROM edit_log") + whereOf(filter, args), args)
        .value_or(0);
}

void forEach(Sql& sql, const Filter& filter, const std::function<void(const Entry&)>& fn)
{
    std::vector<SqlValue> args;
    const QString sqlText = QStringLiteral("SELECT %1 FROM edit_log").arg(kColumns) +
                            whereOf(filter, args) + QStringLiteral(" ORDER BY seq ASC");
    sql.forEachRow(sqlText, args, [&](const SqlRow& r) { fn(readEntry(r)); });
}

void forEach(Sql& sql, const std::function<void(const Entry&)>& fn)
{
    forEach(sql, Filter{}, fn);
}

Verdict verify(Sql& sql)
{
    Verdict v;
    QString previous;
    forEach(sql, [&](const Entry& e) {
        // Once a bad entry is found, the remaining entries are still streamed but no longer
        // checked.
        if (v.firstBad)
            return;
        ++v.entries;
        // Numbers must run 1, 2, 3 without gaps. With entries 1, 2 and 4, the third one seen is
        // numbered 4, giving "Entry 3 is missing."
        if (e.number != v.entries) {
            v.firstBad = v.entries;
            v.problem = QStringLiteral("Entry %1 is missing.").arg(v.entries);
            return;
        }
        if (hashOf(e, previous) != e.hash) {
            v.firstBad = e.number;
            v.problem = QStringLiteral("Entry %1 does not match its seal.").arg(e.number);
            return;
        }
        // The chain goes on from the stored hash, which has just been shown to match.
        previous = e.hash;
    });
    return v;
}

BulkAppend::BulkAppend(Sql& sql, qint64 coming)
    : m_sql(sql)
{
    // The index is dropped only when more entries are coming than the log holds. With 10 entries,
    // 500 coming drops it and 5 coming keeps it.
    if (coming <= head(sql).count)
        return;
    sql.exec(QStringLiteral("DROP INDEX IF EXISTS edit_log_record"));
    m_setAside = true;
}

void BulkAppend::finish()
{
    // Without a drop this does nothing, and a second call does nothing either.
    if (!m_setAside)
        return;
    m_sql.exec(tables::editLogRecordIndex());
    m_setAside = false;
}

void start(Sql& sql)
{
    QStringList counts;
    for (const tables::Table* t : tables::all()) {
        // An unreadable table is counted as 0.
        const qint64 n =
            sql.scalarInt(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t->name)))
                .value_or(0);
        // Each part reads as the table name and its count, and the parts are joined with ", " into
        // the label.
        counts << QStringLiteral("%1 %2").arg(QLatin1String(t->name)).arg(n);
    }
    Entry e;
    e.operation = QStringLiteral("Edit log started");
    e.label = counts.join(QStringLiteral(", "));
    e.source = QStringLiteral("this version of Quenvale");
    // append supplies the number, id, time and seal, making this entry 1 in an empty log.
    append(sql, e);
}

} // namespace edit_log
