#pragma once

#include "books/change_set.h"
#include "books/outcome.h"
#include "books/refusals.h"
#include "database/companions.h"
#include "database/sql.h"

#include <QDate>

#include <optional>
#include <stdexcept>

namespace edit_log {
struct Entry;
}

namespace books {

// A change the database refused (a reference to nothing, a taken code, a record still in use),
// explained. Thrown by BookWriter after the change alone was rolled back; the operation turns it
// into its Outcome, an import into a row error.
class Refused : public std::runtime_error {
public:
    explicit Refused(Problem problem);
    const Problem& problem() const { return m_problem; }

private:
    Problem m_problem;
};

// A refusal no rule of the operation explains, as its outcome: `context` ("Could not delete the
// transaction: ") and the explanation, with the status its kind stands for.
Outcome refusedOutcome(const Refused& refused, const QString& context);

// The one way an operation changes the books, inside its transaction on the worker. Every write
// runs in a savepoint of its own (so a refused one is rolled back alone) and is recorded in the
// operation's change set: what it created, changed or deleted, with the values before and after.
class BookWriter {
public:
    // `keepRecords` false: a bulk operation (an import, a reset) that announces itself as a whole
    // instead of record by record.
    // `dateFormat`: how the refusal of a closed period writes its date.
    BookWriter(Sql& sql, ChangeSet& changes, bool keepRecords = true,
               QString dateFormat = QStringLiteral("yyyy-MM-dd"));

    // For reads inside the operation (look-ups, checks); writes go through the methods below.
    Sql& sql() { return m_sql; }

    // Inserts a new record. Throws Refused, or InvalidDataError for a change record that lacks a
    // required value.
    template <class Change> void insert(const Change& change)
    {
        write(Change::table, change.slotList(), Sql::OnConflict::Fail,
              [&] { m_sql.insert(change); });
    }
    // Inserts the record, or updates the stored record of the same id (an import's rows).
    template <class Change> void upsert(const Change& change)
    {
        write(Change::table, change.slotList(), Sql::OnConflict::UpdateById,
              [&] { m_sql.insert(change, Sql::OnConflict::UpdateById); });
    }
    // Updates the present changeSlots of the record `id`. False when there is no such record.
    template <class Change> bool update(const QString& id, const Change& change)
    {
        return updateSlots(Change::table, id, change.slotList(),
                           [&] { return m_sql.update(change, QStringLiteral("id = ?"), {id}); });
    }
    // Deletes the record `id` of `table`. False when there is no such record.
    bool remove(const tables::Table& table, const QString& id);
    // Deletes every record of `table` (children first is the caller's task).
    int eraseAll(const tables::Table& table);

    // The stored values of the record `id`, in column order, or nothing.
    std::optional<std::vector<SqlValue>> values(const tables::Table& table, const QString& id);

    // The operation replaced or erased the books as a whole.
    void changedEverything() { m_changes.everything = true; }

    // An entry of the edit log for something the operation did that changes no single record
    // (an import as a whole, a reset, the books closed): `label` says what, `changes` (JSON) the
    // details, if any. An event about one record without changing it (a receipt issued for a
    // voucher) names the record, so that the record's history lists it.
    void logEvent(const QString& label, const QString& changes = {},
                  const QString& recordKind = {}, const QString& recordId = {});

    // Sets (or with nothing removes) one of the books' own settings, logged like a record.
    void setBookSetting(const QString& key, const std::optional<QString>& value);

    // The date the books are closed up to, if any. Every write of a voucher dated on or before it
    // (by its old date or its new one) is refused with Refused (Problem::Kind::Closed).
    const std::optional<QDate>& closedUntil();
    // For an operation that replaces closed years as a whole (Reset & Restore): its writes are
    // not refused for their dates.
    void writeIntoClosedPeriod() { m_closedOpen = true; }

private:
    template <class F>
    void write(const tables::Table& table, const std::vector<SlotInfo>& changeSlots,
               Sql::OnConflict mode, F&& run);
    template <class F>
    bool updateSlots(const tables::Table& table, const QString& id,
                     const std::vector<SlotInfo>& changeSlots, F&& run);
    // A new entry of the edit log for this operation.
    edit_log::Entry newEntry();
    // Announces the change (unless bulk) and writes its entry in the edit log.
    void record(RecordChange change);
    // A record a bulk operation created: logged with its id and label only.
    void logCreated(const tables::Table& table, const QString& id,
                    const std::vector<SlotInfo>& changeSlots);
    [[noreturn]] void refuse(const DatabaseError& error, const tables::Table& table,
                             const std::vector<SlotInfo>& changeSlots);
    void guardClosed(const tables::Table& table,
                     const std::optional<std::vector<SqlValue>>& before,
                     const std::vector<SlotInfo>& changeSlots);

    Sql& m_sql;
    ChangeSet& m_changes;
    bool m_keepRecords;
    QString m_dateFormat;
    std::optional<std::optional<QDate>> m_closedUntil; // read once per operation
    bool m_closedOpen = false;
    QString m_changedAt; // when this operation's entries were made (UTC)
};

template <class F>
void BookWriter::write(const tables::Table& table, const std::vector<SlotInfo>& changeSlots,
                       Sql::OnConflict mode, F&& run)
{
    const QString* idValue = std::get_if<QString>(&changeSlots.front().value);
    const QString id = idValue ? *idValue : QString();
    std::optional<std::vector<SqlValue>> before;
    if (mode == Sql::OnConflict::UpdateById)
        before = values(table, id);
    guardClosed(table, before, changeSlots);
    try {
        m_sql.savepoint(run);
    } catch (const DatabaseError& e) {
        if (!e.isConstraint())
            throw;
        refuse(e, table, changeSlots);
    }
    if (!m_keepRecords && !before) {
        logCreated(table, id, changeSlots);
        return;
    }
    auto after = values(table, id);
    record({&table, id, before ? RecordChange::Kind::Changed : RecordChange::Kind::Created,
            before.value_or(std::vector<SqlValue>{}), after.value_or(std::vector<SqlValue>{})});
}

template <class F>
bool BookWriter::updateSlots(const tables::Table& table, const QString& id,
                             const std::vector<SlotInfo>& changeSlots, F&& run)
{
    auto before = values(table, id);
    if (!before)
        return false;
    guardClosed(table, before, changeSlots);
    int changed = 0;
    try {
        changed = m_sql.savepoint(run);
    } catch (const DatabaseError& e) {
        if (!e.isConstraint())
            throw;
        std::vector<SlotInfo> withId = changeSlots;
        withId.front() = {"id", "id", false, true, true, id};
        refuse(e, table, withId);
    }
    if (changed == 0)
        return false;
    record({&table, id, RecordChange::Kind::Changed, std::move(*before),
            values(table, id).value_or(std::vector<SqlValue>{})});
    return true;
}

} // namespace books
