/*
 * Parses the command line into an Invocation and dispatches to the matching run* function.
 * UsageError prints its message and the usage and returns kUsage; any other std::exception prints
 * only its message and returns kFailure. Invocation picks the database in this order: --sample,
 * then --database FILE, then the remembered mode. It makes its own Books only for a --database
 * file and keeps them for the rest of the run. settings() overlays --from/--to on the scope's
 * settings.
 */
#include "cli/cli.h"

#include "books/books.h"
#include "database/app_database.h"
#include "platform/preferences_store.h"
#include "providers/app_scope.h"
#include "sample_data/sample_data.h"

#include <QDate>
#include <QGuiApplication>
#include <memory>
#include <cstdio>

namespace cli {

namespace {

// Options that take a value; everything else starting with "--" is a flag.
const QStringList kValueOptions = {QStringLiteral("--database"), QStringLiteral("--from"), QStringLiteral("--to"),
                                   QStringLiteral("--donor"),    QStringLiteral("--region"), QStringLiteral("--head"),
                                   QStringLiteral("-o"), QStringLiteral("--until"),
                                   QStringLiteral("--voucher")};
// Any other argument starting with "--" is refused as an unknown option; a single-dash argument
// other than -o becomes a positional.
const QStringList kFlags = {QStringLiteral("--sample"), QStringLiteral("--yes"),
                            QStringLiteral("--csv"), QStringLiteral("--reopen")};

void printErr(const QString& text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); }

QDate parseDay(const QString& text, const char* what)
{
    // `what` names the option in the message; text such as "01/04/2024" fails the fixed format and
    // is refused.
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw UsageError(QStringLiteral("%1 must be a date written yyyy-MM-dd, not \"%2\".").arg(QLatin1String(what), text).toStdString());
    return d;
}

} // namespace

Invocation::Invocation(AppScope& scope, QString command, QStringList positionals, QMap<QString, QString> options,
                       QStringList flags)
    : m_scope(scope)
    , m_command(std::move(command))
    , m_positionals(std::move(positionals))
    , m_options(std::move(options))
    , m_flags(std::move(flags))
{
}

Invocation::~Invocation() = default;

books::Books& Invocation::books(bool allowSample) const
{
    // database() runs first on both paths, so its refusals (--sample with --database, Sample when
    // !allowSample) throw even when books are already cached.
    const auto db = database(allowSample);
    if (option(QStringLiteral("--database"))) {
        // m_fileBooks is mutable, so this const method builds the file's books once per invocation
        // and hands back the same object afterwards.
        if (!m_fileBooks)
        {
            m_fileBooks = std::make_unique<books::Books>(db);
            // settings() can throw here on a malformed --from/--to, before the new books are used.
            m_fileBooks->setDateFormat(settings().dateFormat);
        }
        return *m_fileBooks;
    }
    return flag(QStringLiteral("--sample")) || m_scope.dbMode().mode() == DbMode::sample
               ? m_scope.sampleBooks()
               : m_scope.actualBooks();
}

std::optional<QString> Invocation::option(const QString& name) const
{
    // An option given with an empty value yields an empty string, not nullopt.
    auto it = m_options.find(name);
    if (it == m_options.end())
        return std::nullopt;
    return *it;
}

GlobalSettings Invocation::settings() const
{
    GlobalSettings s = m_scope.settings();
    const auto from = option(QStringLiteral("--from"));
    const auto to = option(QStringLiteral("--to"));
    // Exactly one of the two is refused. "--from 2024-04-01 --to 2025-03-31" sets the period to
    // the start of each of those days.
    if (from.has_value() != to.has_value())
        throw UsageError("--from and --to go together.");
    if (from)
        s = s.copyWith({.periodStart = parseDay(*from, "--from").startOfDay(), .periodEnd = parseDay(*to, "--to").startOfDay()});
    return s;
}

// --sample wins over the remembered mode, and --database FILE wins over it too; the two flags
// together are a usage error.
std::shared_ptr<AppDatabase> Invocation::database(bool allowSample) const
{
    const auto file = option(QStringLiteral("--database"));
    if (flag(QStringLiteral("--sample"))) {
        if (file)
            throw UsageError("--sample and --database cannot be used together.");
        if (!allowSample)
            throw std::runtime_error("This command does not work on the Sample database.");
        return m_scope.sampleDatabase();
    }
    if (file)
        return AppDatabase::file(*file);
    if (m_scope.dbMode().mode() == DbMode::sample) {
        if (!allowSample)
            throw std::runtime_error("The remembered mode is Sample; name the database with --database FILE.");
        return m_scope.sampleDatabase();
    }
    return m_scope.actualDatabase();
}

QString usage()
{
    return QStringLiteral(
        "Usage:\n"
        "  quenvale                                   start the desktop program\n"
        "  quenvale --version                         print the version and exit\n"
        "  quenvale --help                            print this usage and exit\n"
        "\n"
        "  quenvale totals  [DB] [PERIOD]             print the period's three figures\n"
        "  quenvale report NAME -o FILE.pdf [DB] [PERIOD] [--donor CODE] [--region CODE --head HEAD_ID]\n"
        "                                             [--voucher ID]\n"
        "  quenvale export -o FILE.xlsx [DB]          write the backup workbook\n"
        "  quenvale import MODE FILE.xlsx [DB]        MODE: merge | append | overwrite | restore\n"
        "  quenvale reset --yes [DB]                  erase all data\n"
        "  quenvale backups [DB]                      list the safety and automatic copies of the books\n"
        "  quenvale backups restore NAME [--yes] [DB] go back to one of those copies\n"
        "  quenvale log [--from D] [--to D] [--csv] [DB]   print the edit log (entries changed in that period)\n"
        "  quenvale log verify [DB]                   check the edit log's chain and the heads kept in the copies\n"
        "  quenvale lock [DB]                         say up to which date the books are closed\n"
        "  quenvale lock --until yyyy-MM-dd --yes [DB]   close the books up to that date\n"
        "  quenvale lock --reopen --yes [DB]          open them again\n"
        "  quenvale settings [DB]                     print the organisation's particulars, KEY=VALUE\n"
        "  quenvale settings set KEY VALUE [DB]       change one of them (an empty VALUE clears it)\n"
        "  quenvale donations-csv -o FILE.csv [DB] [PERIOD]   the period's donations by donor and mode\n"
        "\n"
        "DB:      --sample            a fresh in-memory demo database\n"
        "         --database FILE     this database file (created or upgraded as needed)\n"
        "         (neither)           the database of the remembered mode\n"
        "PERIOD:  --from yyyy-MM-dd --to yyyy-MM-dd\n"
        "                             overrides the stored accounting period for this run only\n"
        "\n"
        "Settings keys (kept in the books): org.address, org.registration, org.tax_id, org.phone,\n"
        "org.email, receipt.signatory, receipt.designation, receipt.note, currency.major,\n"
        "currency.minor. In a VALUE, printed or set, \\n stands for a line break and \\\\ for a\n"
        "backslash; any other backslash is itself.\n"
        "\n") + reportNames();
}

int run(int argc, char** argv)
{
    // Arguments from argv[1] on, decoded with the local 8-bit encoding.
    const QStringList args = [&] {
        QStringList a;
        for (int i = 1; i < argc; ++i)
            a << QString::fromLocal8Bit(argv[i]);
        return a;
    }();
    // Only as the sole argument: "--version --sample" becomes the command "--version" and ends as
    // an unknown command.
    if (args.size() == 1 && args[0] == QLatin1String("--version")) {
        std::printf("Quenvale %s\n", "1.0.0");
        return kOk;
    }
    if (args.size() == 1 && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        std::printf("%s", usage().toLocal8Bit().constData());
        return kOk;
    }

    // Reports lay out text, which needs a GUI application; the offscreen platform needs no display.
    // The other commands start without one: loading the fonts would cost `totals` more than its sum.
    std::unique_ptr<QCoreApplication> app;
    if (!args.isEmpty() && args[0] == QLatin1String("report")) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    AppScope scope(std::make_shared<QSettingsPreferencesStore>());

    try {
        QString command;
        QStringList positionals, flags;
        QMap<QString, QString> options;
        // The first argument is always the command. A value option takes the next argument
        // whatever it looks like, so "--database --sample" names a file "--sample". A repeated
        // option keeps its last value.
        for (int i = 0; i < args.size(); ++i) {
            const QString& a = args[i];
            if (i == 0) {
                command = a;
            } else if (kValueOptions.contains(a)) {
                // A value option at the very end has nothing to take and is a usage error.
                if (i + 1 >= args.size())
                    throw UsageError(QStringLiteral("%1 needs a value.").arg(a).toStdString());
                options[a] = args[++i];
            } else if (kFlags.contains(a)) {
                flags << a;
            } else if (a.startsWith(QLatin1String("--"))) {
                throw UsageError(QStringLiteral("Unknown option %1.").arg(a).toStdString());
            } else {
                positionals << a;
            }
        }
        // The Invocation borrows the scope by reference, and any --database books it builds live
        // until this function returns.
        const Invocation inv(scope, command, positionals, options, flags);
        if (command == QLatin1String("totals"))
            return runTotals(inv);
        if (command == QLatin1String("report"))
            return runReport(inv);
        if (command == QLatin1String("export"))
            return runExport(inv);
        if (command == QLatin1String("import"))
            return runImport(inv);
        if (command == QLatin1String("reset"))
            return runReset(inv);
        if (command == QLatin1String("backups"))
            return runBackups(inv);
        if (command == QLatin1String("log"))
            return runLog(inv);
        if (command == QLatin1String("lock"))
            return runLock(inv);
        if (command == QLatin1String("settings"))
            return runSettings(inv);
        if (command == QLatin1String("donations-csv"))
            return runDonationsCsv(inv);
        // With no arguments at all the command is empty and ends here too.
        throw UsageError(QStringLiteral("Unknown command \"%1\".").arg(command).toStdString());
    } catch (const UsageError& e) {
        printErr(QString::fromUtf8(e.what()));
        printErr(usage());
        return kUsage;
    } catch (const std::exception& e) {
        printErr(QString::fromUtf8(e.what()));
        return kFailure;
    }
}

} // namespace cli
