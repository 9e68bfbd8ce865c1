/*
 * Prints the edit log, or checks it with "verify". verify runs log_check on the database's own
 * file and returns failure when the check fails. Otherwise --from and --to bound the entries by
 * day. Each entry becomes one line of six fields: quoted CSV under a header line, or tab-separated
 * text with tabs and line breaks turned into spaces.
 */
#include "cli/cli.h"

#include "books/log_texts.h"
#include "database/app_database.h"
#include "database/edit_log.h"
#include "providers/app_scope.h"
#include "services/log_check.h"
#include "services/report_figures.h"

#include <QDate>

#include <cstdio>

namespace cli {

namespace {

// Parses one option's yyyy-MM-dd text and names that option in the usage error when it does not
// parse.
QDate logDay(const QString& text, const char* what)
{
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw UsageError(QStringLiteral("%1 must be a date written yyyy-MM-dd, not \"%2\".")
                             .arg(QLatin1String(what), text)
                             .toStdString());
    return d;
}

QString csvField(const QString& text)
{
    // A field with no comma, quote or line break passes unchanged. Any other is wrapped in quotes
    // with each inner quote doubled, so a"b becomes "a""b".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// Tabs and line breaks inside a field would break the one-entry-a-line output.
QString tsvField(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\t'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
    return out;
}

} // namespace

int runLog(const Invocation& inv)
{
    const QStringList& args = inv.positionals();
    auto db = inv.database();
    // verify is recognised only as the first positional and must stand alone; any other positional
    // is an unknown argument.
    if (!args.isEmpty() && args[0] == QLatin1String("verify")) {
        if (args.size() > 1)
            throw UsageError("log verify takes no arguments besides the database.");
        const auto result =
            db->runSync([](Sql& sql) { return log_check::check(sql, sql.filePath()); });
        std::printf("%s\n", result.text().toLocal8Bit().constData());
        return result.ok() ? kOk : kFailure;
    }
    if (!args.isEmpty())
        throw UsageError(QStringLiteral("Unknown log argument \"%1\".").arg(args[0]).toStdString());
    edit_log::Filter filter;
    if (const auto from = inv.option(QStringLiteral("--from")))
        filter.fromUtc = logDayStartUtc(logDay(*from, "--from"));
    if (const auto to = inv.option(QStringLiteral("--to")))
        filter.toUtc = logDayStartUtc(logDay(*to, "--to").addDays(1));
    const bool csv = inv.flag(QStringLiteral("--csv"));
    // Only the date format is used; --from and --to bound the log here, each on its own.
    const GlobalSettings settings = inv.scope().settings();
    if (csv)
        std::printf("Number,Time,Operation,Record,Changes,Source\n");
    db->runSync([&](Sql& sql) {
        const auto entries = edit_log::read(sql, filter);
        // Entries are printed in the reverse of the order edit_log::read returns them.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            const QStringList fields{
                QString::number(it->number), logTimeText(settings, it->changedAt), it->operation,
                logRecordText(*it),          books::changesText(it->changes),      it->source};
            QStringList out;
            for (const QString& f : fields)
                out << (csv ? csvField(f) : tsvField(f));
            std::printf("%s\n",
                        out.join(csv ? QLatin1Char(',') : QLatin1Char('\t')).toUtf8().constData());
        }
    });
    return kOk;
}

} // namespace cli
