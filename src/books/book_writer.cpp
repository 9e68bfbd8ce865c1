/*
 * Writes to the books on behalf of one operation and records each change in the edit log and in a
 * ChangeSet. Every log entry is built by newEntry, which stamps all entries of a writer with one
 * moment taken at first use, so a writer should serve a single operation. Writes to transactions
 * pass guardClosed, which compares old and new dates with the closed-until date; that date is read
 * once and cached until setBookSetting writes its key. Constraint failures from the database are
 * turned into a Refused exception carrying a Problem, and refusedOutcome turns a Refused into an
 * Outcome for callers.
 */
#include "books/book_writer.h"

#include "books/closing.h"
#include "books/log_texts.h"
#include "database/edit_log.h"
#include "database/errors.h"
#include "platform/clock.h"

namespace books {

// what() carries the problem's text, so the exception reads the same as the Problem.
Refused::Refused(Problem problem)
    : std::runtime_error(problem.text.toStdString())
    , m_problem(std::move(problem))
{
}

// A Closed refusal keeps its text without the context. Otherwise InUse maps to InUse, Taken to
// Duplicate, MissingParent to Missing and every other kind to Invalid, with the context prepended
// and no separator added.
Outcome refusedOutcome(const Refused& refused, const QString& context)
{
    const Problem& p = refused.problem();
    if (p.kind == Problem::Kind::Closed)
        return Outcome::refused(Outcome::Status::Invalid, p.text);
    Outcome::Status status = Outcome::Status::Invalid;
    if (p.kind == Problem::Kind::InUse)
        status = Outcome::Status::InUse;
    else if (p.kind == Problem::Kind::Taken)
        status = Outcome::Status::Duplicate;
    else if (p.kind == Problem::Kind::MissingParent)
        status = Outcome::Status::Missing;
    return Outcome::refused(status, context + p.text);
}

BookWriter::BookWriter(Sql& sql, ChangeSet& changes, bool keepRecords, QString dateFormat)
    : m_sql(sql)
    , m_changes(changes)
    , m_keepRecords(keepRecords)
    , m_dateFormat(std::move(dateFormat))
{
    // Without a per-record list, the change set is marked as changed throughout instead.
    if (!keepRecords)
        m_changes.everything = true;
}

// Returns the row's values in the table's column order, or nullopt when no row has that id.
std::optional<std::vector<SqlValue>> BookWriter::values(const tables::Table& table,
                                                        const QString& id)
{
    std::optional<std::vector<SqlValue>> out;
    m_sql.forEachRow(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?")
                         .arg(table.columnList(), QLatin1String(table.name)),
                     {id}, [&](const SqlRow& r) {
                         std::vector<SqlValue> v;
                         v.reserve(table.columns.size());
                         for (int i = 0; i < int(table.columns.size()); ++i)
                             v.push_back(r.value(i));
                         out = std::move(v);
                     });
    return out;
}

const std::optional<QDate>& BookWriter::closedUntil()
{
    // The outer optional marks whether the date has been read; the inner one is empty when the
    // books have no closing date.
    if (!m_closedUntil)
        m_closedUntil = closing::closedUntil(m_sql);
    return *m_closedUntil;
}

void BookWriter::guardClosed(const tables::Table& table,
                             const std::optional<std::vector<SqlValue>>& before,
                             const std::vector<SlotInfo>& changeSlots)
{
    // Only transactions are guarded, and none at all while m_closedOpen is set.
    if (&table != &tables::transactions || m_closedOpen)
        return;
    const auto& until = closedUntil();
    if (!until)
        return;
    static const int dateColumn = tables::transactions.indexOf(u"transaction_date");
    const auto closedDate = [&](const SqlValue& v) {
        const QString* text = std::get_if<QString>(&v);
        // Only the first ten characters are parsed, so a value carrying a time still counts;
        // non-text or unparsable dates count as open.
        const QDate d =
            text ? QDate::fromString(text->left(10), QStringLiteral("yyyy-MM-dd")) : QDate();
        return d.isValid() && d <= *until;
    };
    // Writing a closed voucher's own values over it changes nothing (a merge of the same books).
    if (before && !changeSlots.empty()) {
        // Only present slots are compared, so a write naming just the date with the same date as
        // stored passes.
        bool same = true;
        for (const SlotInfo& s : changeSlots) {
            const int i = table.indexOf(QLatin1String(s.column));
            if (s.present && i >= 0 && (*before)[size_t(i)] != s.value)
                same = false;
        }
        if (same)
            return;
    }
    // Refused when either the old or the new date lies in the closed period: with books closed
    // until 2026-03-31, moving a voucher from 2026-05-01 to 2026-03-15 is refused, and so is the
    // reverse.
    bool closed = before && closedDate((*before)[size_t(dateColumn)]);
    for (const SlotInfo& s : changeSlots) {
        if (s.present && qstrcmp(s.column, "transaction_date") == 0 && closedDate(s.value))
            closed = true;
    }
    if (!closed)
        return;
    Problem p;
    p.kind = Problem::Kind::Closed;
    p.column = &tables::transactions.columns[size_t(dateColumn)];
    p.text = closing::closedText(*until, m_dateFormat);
    throw Refused(std::move(p));
}

bool BookWriter::remove(const tables::Table& table, const QString& id)
{
    // Read first, so the guard sees the stored date and the log keeps the deleted values; an
    // unknown id gives nullopt, deletes nothing and returns false without logging.
    auto before = values(table, id);
    guardClosed(table, before, {});
    int deleted = 0;
    try {
        deleted = m_sql.savepoint([&] {
            return m_sql.exec(
                QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(QLatin1String(table.name)), {id});
        });
    } catch (const DatabaseError& e) {
        // Only constraint failures, such as rows still referring to this one, become a Refused;
        // other database errors propagate unchanged.
        if (!e.isConstraint())
            throw;
        refuse(e, table, {{"id", "id", false, true, true, id}});
    }
    if (deleted == 0)
        return false;
    record({&table, id, RecordChange::Kind::Deleted, before.value_or(std::vector<SqlValue>{}), {}});
    return true;
}

int BookWriter::eraseAll(const tables::Table& table)
{
    // Neither checks the closed date nor logs each row; returns the number of rows deleted.
    m_changes.everything = true;
    return m_sql.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table.name)));
}

edit_log::Entry BookWriter::newEntry()
{
    // The entries of one operation commit together: they carry the same moment, taken once.
    if (m_changedAt.isEmpty())
        m_changedAt = Clock::current().nowUtc().toString(Qt::ISODateWithMs);
    edit_log::Entry e;
    e.operation = m_changes.operation;
    e.source = m_changes.source.text;
    e.changedAt = m_changedAt;
    return e;
}

void BookWriter::record(RecordChange change)
{
    // A record written over with the values it had is not a change.
    if (change.kind == RecordChange::Kind::Changed && change.before == change.after)
        return;
    // A deleted record has no after values, so its label is taken from the before values.
    edit_log::Entry e = newEntry();
    e.recordKind = QLatin1String(change.table->noun);
    e.recordId = change.id;
    e.label = recordLabel(*change.table, change.kind == RecordChange::Kind::Deleted ? change.before
                                                                                    : change.after);
    e.changes = changesJson(*change.table, change.before, change.after);
    edit_log::append(m_sql, std::move(e));
    // Records are collected only when asked for; otherwise the constructor has already marked
    // everything changed.
    if (m_keepRecords)
        m_changes.records.push_back(std::move(change));
}

void BookWriter::logCreated(const tables::Table& table, const QString& id,
                            const std::vector<SlotInfo>& changeSlots)
{
    // Builds a full row from the slots, with null in every column not given, so recordLabel sees
    // the usual shape; the entry holds a label but no changes.
    std::vector<SqlValue> v(table.columns.size(), SqlValue(nullptr));
    for (size_t k = 0; k < changeSlots.size(); ++k) {
        const SlotInfo& s = changeSlots[k];
        if (!s.present)
            continue;
        // A change record lists its slots in column order; a search is the fallback.
        const int i = k < table.columns.size() && qstrcmp(table.columns[k].name, s.column) == 0
                          ? int(k)
                          : table.indexOf(QLatin1String(s.column));
        if (i >= 0)
            v[size_t(i)] = s.value;
    }
    edit_log::Entry e = newEntry();
    e.recordKind = QLatin1String(table.noun);
    e.recordId = id;
    e.label = recordLabel(table, v);
    edit_log::append(m_sql, std::move(e));
}

void BookWriter::setBookSetting(const QString& key, const std::optional<QString>& value)
{
    const auto before = values(tables::bookSettings, key);
    // Upserts the key when a value is given, and deletes it when none is.
    if (value)
        m_sql.exec(QStringLiteral("INSERT INTO book_settings (id, value) VALUES (?, ?) "
                                  "ON CONFLICT (id) DO UPDATE SET value = excluded.value"),
                   {key, *value});
    else
        m_sql.exec(QStringLiteral("DELETE FROM book_settings WHERE id = ?"), {key});
    // Drops the cached closing date, so the next guardClosed reads the new one.
    if (key == QLatin1String(closing::kClosedUntilKey))
        m_closedUntil.reset();
    const auto after = values(tables::bookSettings, key);
    // Comparing the rows as read back logs nothing for a no-op, such as writing the stored value
    // again or deleting a missing key.
    if (before == after)
        return;
    edit_log::Entry e = newEntry();
    e.recordKind = QLatin1String(tables::bookSettings.noun);
    e.recordId = key;
    e.label = key;
    e.changes = changesJson(tables::bookSettings, before.value_or(std::vector<SqlValue>{}),
                            after.value_or(std::vector<SqlValue>{}));
    edit_log::append(m_sql, std::move(e));
}

void BookWriter::logEvent(const QString& label, const QString& changes, const QString& recordKind,
                          const QString& recordId)
{
    edit_log::Entry e = newEntry();
    e.recordKind = recordKind;
    e.recordId = recordId;
    e.label = label;
    e.changes = changes;
    edit_log::append(m_sql, std::move(e));
}

void BookWriter::refuse(const DatabaseError& error, const tables::Table& table,
                        const std::vector<SlotInfo>& changeSlots)
{
    // Always throws: explainRefusal turns the database error into a Problem for the given table
    // and slots.
    throw Refused(explainRefusal(m_sql, error, table, changeSlots));
}

} // namespace books
