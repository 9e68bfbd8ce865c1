#pragma once

#include "providers/global_settings.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

class AppDatabase;
class AppScope;
namespace books {
class Books;
}

namespace cli {

// Exit statuses of the headless commands.
inline constexpr int kOk = 0;
inline constexpr int kFailure = 1;
inline constexpr int kUsage = 2;
inline constexpr int kRowErrors = 3;

// A malformed command line: the usage goes to stderr, exit 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One parsed command line: the subcommand, its positional arguments and its --options.
class Invocation {
public:
    Invocation(AppScope& scope, QString command, QStringList positionals, QMap<QString, QString> options,
               QStringList flags);
    ~Invocation();

    const QString& command() const { return m_command; }
    const QStringList& positionals() const { return m_positionals; }
    std::optional<QString> option(const QString& name) const;
    bool flag(const QString& name) const { return m_flags.contains(name); }

    // The settings of the preferences store, with --from/--to replacing the period for this run.
    GlobalSettings settings() const;
    // --sample: a fresh seeded in-memory database (refused when !allowSample); --database FILE:
    // that file, created or upgraded; neither: the remembered mode's database (refused when that
    // is Sample and !allowSample).
    std::shared_ptr<AppDatabase> database(bool allowSample = true) const;
    // The books of that database: the scope's for the Sample and the remembered database, books
    // made for this run for a --database file.
    books::Books& books(bool allowSample = true) const;
    AppScope& scope() const { return m_scope; }

private:
    AppScope& m_scope;
    QString m_command;
    QStringList m_positionals;
    QMap<QString, QString> m_options;
    QStringList m_flags;
    mutable std::unique_ptr<books::Books> m_fileBooks;
};

QString usage();
// The help's paragraph of report names, each with the options its prompt needs.
QString reportNames();

// Entry for `quenvale <subcommand> ...`; returns the exit status.
int run(int argc, char** argv);

// The commands; each returns its exit status and throws on failure.
int runTotals(const Invocation& inv);
int runReport(const Invocation& inv);
int runExport(const Invocation& inv);
int runImport(const Invocation& inv);
int runReset(const Invocation& inv);
int runBackups(const Invocation& inv);
int runLog(const Invocation& inv);
int runLock(const Invocation& inv);
int runSettings(const Invocation& inv);
int runDonationsCsv(const Invocation& inv);

} // namespace cli
