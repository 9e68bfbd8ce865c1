#include "books/book_writer.h"

#include "database/errors.h"

namespace books {

Refused::Refused(Problem problem)
    : std::runtime_error(problem.text.toStdString())
    , m_problem(std::move(problem))
{
}

Outcome refusedOutcome(const Refused& refused, const QString& context)
{
    const Problem& p = refused.problem();
    Outcome::Status status = Outcome::Status::Invalid;
    if (p.kind == Problem::Kind::InUse)
        status = Outcome::Status::InUse;
    else if (p.kind == Problem::Kind::Taken)
        status = Outcome::Status::Duplicate;
    else if (p.kind == Problem::Kind::MissingParent)
        status = Outcome::Status::Missing;
    return Outcome::refused(status, context + p.text);
}

BookWriter::BookWriter(Sql& sql, ChangeSet& changes, bool keepRecords)
    : m_sql(sql)
    , m_changes(changes)
    , m_keepRecords(keepRecords)
{
    if (!keepRecords)
        m_changes.everything = true;
}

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

bool BookWriter::remove(const tables::Table& table, const QString& id)
{
    auto before = m_keepRecords ? values(table, id) : std::nullopt;
    int deleted = 0;
    try {
        deleted = m_sql.savepoint([&] {
            return m_sql.exec(
                QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(QLatin1String(table.name)), {id});
        });
    } catch (const DatabaseError& e) {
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
    m_changes.everything = true;
    return m_sql.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table.name)));
}

void BookWriter::record(RecordChange change)
{
    m_changes.records.push_back(std::move(change));
}

void BookWriter::refuse(const DatabaseError& error, const tables::Table& table,
                        const std::vector<SlotInfo>& changeSlots)
{
    throw Refused(explainRefusal(m_sql, error, table, changeSlots));
}

} // namespace books
