#include "services/safety_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& why)
{
    throw std::runtime_error(
        QStringLiteral("The safety copy of the database could not be made, so nothing was changed: %1").arg(why).toStdString());
}

void backupInto(sqlite3* source, const QString& target)
{
    sqlite3* dest = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, "main");
        if (b) {
            // The source connection is ours and on this thread, so one pass copies everything.
            rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        } else {
            rc = sqlite3_errcode(dest);
        }
    }
    const QString why = QString::fromUtf8(dest ? sqlite3_errmsg(dest) : sqlite3_errstr(rc));
    const QString text = rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close(dest);
    if (rc != SQLITE_OK) {
        QFile::remove(target);
        fail(text.isEmpty() ? why : text);
    }
}

} // namespace

QString SafetyCopy::folderFor(const QString& databasePath)
{
    return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("quenvale-backups"));
}

QString SafetyCopy::make(SQLite::Database& db, const QString& databasePath, const QDateTime& at)
{
    const QString folder = folderFor(databasePath);
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("the folder %1 cannot be created.").arg(folder));
    const QDir dir(folder);

    // Two changes in the same second each keep their own copy: the later one gets a suffix that
    // sorts after the plain name.
    const QString stamp = QStringLiteral("quenvale-") + at.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = stamp + QStringLiteral(".db");
    for (int n = 2; dir.exists(name); ++n)
        name = QStringLiteral("%1_%2.db").arg(stamp).arg(n);
    const QString target = dir.filePath(name);
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    backupInto(db.getHandle(), partial);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        fail(QStringLiteral("%1 cannot be written.").arg(target));
    }

    static const QRegularExpression pattern(QStringLiteral("^quenvale-\\d{8}-\\d{6}(_\\d+)?\\.db$"));
    QStringList copies;
    for (const QString& f : dir.entryList(QDir::Files, QDir::Name)) {
        if (pattern.match(f).hasMatch())
            copies << f;
    }
    std::sort(copies.begin(), copies.end(), [](const QString& a, const QString& b) {
        // By time stamp, then by the same-second suffix (none first).
        const QString sa = a.left(24), sb = b.left(24);
        if (sa != sb)
            return sa < sb;
        return a.mid(24).section(QLatin1Char('.'), 0, 0).mid(1).toInt() < b.mid(24).section(QLatin1Char('.'), 0, 0).mid(1).toInt();
    });
    while (copies.size() > kKeep)
        QFile::remove(dir.filePath(copies.takeFirst()));
    return target;
}
