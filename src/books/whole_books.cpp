/*
 * Holds the helpers that the whole-book operations share: counting each ledger table's rows,
 * noting a copy's file name and SHA-256, and carrying the edit log across a replacement of the
 * books. restoreCopy reads logEntries before the copy overwrites the file. It then hands those
 * entries to logCopyRestored, which merges them back and appends the restore's own entry in one
 * write transaction. resetAll runs its optional underLock callback first, counts the records,
 * erases the tables in reverse order and logs one event whose details are compact JSON.
 */
#include "books/whole_books.h"

#include "database/sql.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QSet>

#include <ranges>

namespace books::whole {

QJsonObject recordCounts(Sql& sql)
{
    QJsonObject out;
    // Each table's count(*) is stored under its name; a count the query cannot give becomes 0, and
    // it is stored as a double because JSON numbers are doubles.
    for (const tables::Table* t : tables::all())
        out.insert(QLatin1String(t->name),
                   double(sql.scalarInt(QStringLiteral("SELECT count(*) FROM %1")
                                            .arg(QLatin1String(t->name)))
                              .value_or(0)));
    return out;
}

QJsonObject copyNote(const std::optional<QString>& path, const QString& nameKey)
{
    QJsonObject out;
    if (!path)
        return out;
    // An empty nameKey gives the keys "safetyCopy" and "safetyCopySha256"; nameKey "x" gives "x"
    // and "xSha256".
    const QString prefix = nameKey.isEmpty() ? QStringLiteral("safetyCopy") : nameKey;
    out.insert(prefix, QFileInfo(*path).fileName());
    QFile f(*path);
    // When the file cannot be opened, the note keeps the file name and has no hash key.
    if (f.open(QIODevice::ReadOnly)) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(&f);
        out.insert(prefix + QStringLiteral("Sha256"), QString::fromLatin1(h.result().toHex()));
    }
    return out;
}

std::vector<edit_log::Entry> logEntries(Sql& sql)
{
    std::vector<edit_log::Entry> out;
    edit_log::forEach(sql, [&](const edit_log::Entry& e) { out.push_back(e); });
    return out;
}

qint64 bringIntoLog(Sql& sql, const std::vector<edit_log::Entry>& entries)
{
    QSet<QString> present;
    edit_log::forEach(sql, [&](const edit_log::Entry& e) { present.insert(e.id); });
    qint64 added = 0;
    for (const edit_log::Entry& e : entries) {
        // Empty ids are never appended, and inserting into `present` also drops repeats within
        // `entries` itself: a log holding a, b and entries a, b, c, c append c once and return 1.
        if (e.id.isEmpty() || present.contains(e.id))
            continue;
        present.insert(e.id);
        edit_log::append(sql, e);
        ++added;
    }
    return added;
}

void logCopyRestored(Sql& sql, const std::vector<edit_log::Entry>& before, const QString& fileName,
                     const std::optional<QString>& safetyCopy)
{
    sql.writeTransaction([&] {
        bringIntoLog(sql, before);
        QJsonObject details = copyNote(safetyCopy);
        // The counts are taken after the entries came back, so they describe the books as the copy
        // left them.
        details.insert(QStringLiteral("records"), recordCounts(sql));
        edit_log::Entry e;
        e.operation = kCopyRestored;
        e.label = fileName;
        e.changes = QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact));
        e.source = Source::backupCopy(fileName).text;
        edit_log::append(sql, e);
    });
}

void eraseAll(BookWriter& writer)
{
    // Tables are erased in the reverse of the order tables::all() lists them.
    for (const tables::Table* table : tables::all() | std::views::reverse)
        writer.eraseAll(*table);
}

void eraseVouchersAndHeads(BookWriter& writer)
{
    writer.eraseAll(tables::transactions);
    writer.eraseAll(tables::accountHeads);
}

QFuture<void> resetAll(Books& books, Source source,
                       std::function<std::optional<QString>(Sql&)> underLock)
{
    return books.apply(
        kResetAllData, std::move(source),
        [underLock = std::move(underLock)](BookWriter& writer) {
            std::optional<QString> copy;
            // An empty underLock writes no copy, and copyNote then adds nothing to the details.
            if (underLock)
                copy = underLock(writer.sql());
            QJsonObject details = copyNote(copy);
            // Counted before eraseAll, so the entry records how many records of each table were
            // erased.
            details.insert(QStringLiteral("erased"), recordCounts(writer.sql()));
            eraseAll(writer);
            writer.logEvent(QStringLiteral("Every record erased"),
                            QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact)));
        },
        true);
}

} // namespace books::whole
