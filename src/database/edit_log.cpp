#include "database/edit_log.h"

#include "database/sql.h"
#include "database/tables.h"
#include "platform/clock.h"

#include <QUuid>
#include <openssl/sha.h>

namespace edit_log {

namespace {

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

SqlValue orNull(const QString& s)
{
    return s.isEmpty() ? SqlValue(nullptr) : SqlValue(s);
}

} // namespace

QString hashOf(const Entry& e, const QString& previous)
{
    // Fields joined by a separator no text of ours holds, so no two entries seal alike.
    const QChar sep(0x1f);
    const QString content = QStringList{QString::number(e.number),
                                        e.id,
                                        e.changedAt,
                                        e.operation,
                                        e.recordKind,
                                        e.recordId,
                                        e.label,
                                        e.changes,
                                        e.source,
                                        previous}
                                .join(sep);
    const QByteArray bytes = content.toUtf8();
    QByteArray digest(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    SHA256(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()),
           reinterpret_cast<unsigned char*>(digest.data()));
    return QString::fromLatin1(digest.toHex());
}

Head head(Sql& sql)
{
    Head h;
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
    e.number = last.count + 1;
    if (e.id.isEmpty())
        e.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (e.changedAt.isEmpty())
        e.changedAt = Clock::current().nowUtc().toString(Qt::ISODateWithMs);
    e.hash = hashOf(e, last.hash);
    sql.exec(QStringLiteral("INSERT INTO edit_log (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                 .arg(kColumns),
             {e.number, e.id, e.changedAt, e.operation, orNull(e.recordKind), orNull(e.recordId),
              orNull(e.label), orNull(e.changes), e.source, e.hash});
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
    return sql.scalarInt(QStringLiteral("SELECT 1 FROM edit_log WHERE id = ?"), {id}).has_value();
}

namespace {

// The filter as a WHERE clause (empty when it asks for nothing) and its arguments.
QString whereOf(const Filter& filter, std::vector<SqlValue>& args)
{
    QStringList where;
    const auto add = [&](const QString& clause, const QString& value) {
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
    if (!filter.text.isEmpty()) {
        where << QStringLiteral("(instr(lower(operation), lower(?)) > 0 OR "
                                "instr(lower(coalesce(label, '')), lower(?)) > 0 OR "
                                "instr(lower(coalesce(changes, '')), lower(?)) > 0 OR "
                                "instr(lower(source), lower(?)) > 0)");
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
    args.push_back(limit);
    args.push_back(offset);
    std::vector<Entry> out;
    sql.forEachRow(sqlText, args, [&](const SqlRow& r) { out.push_back(readEntry(r)); });
    return out;
}

qint64 count(Sql& sql, const Filter& filter)
{
    std::vector<SqlValue> args;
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
        if (v.firstBad)
            return;
        ++v.entries;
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
        previous = e.hash;
    });
    return v;
}

void start(Sql& sql)
{
    QStringList counts;
    for (const tables::Table* t : tables::all()) {
        const qint64 n =
            sql.scalarInt(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t->name)))
                .value_or(0);
        counts << QStringLiteral("%1 %2").arg(QLatin1String(t->name)).arg(n);
    }
    Entry e;
    e.operation = QStringLiteral("Edit log started");
    e.label = counts.join(QStringLiteral(", "));
    e.source = QStringLiteral("this version of Quenvale");
    append(sql, e);
}

} // namespace edit_log
