// Times the backup workbook against bare baselines on a synthetic ledger (default 100,000
// vouchers), in one run:
//   export                 vs a bare libxlsxwriter loop writing the same cells  (target ≤ 1.3×)
//   merge import, append   vs plain prepared inserts of the same rows in one
//                          transaction, all into a fresh file database          (target ≤ 2×)
// Usage: backup_bench [VOUCHERS] [WORK_FOLDER]
#include "database/app_database.h"
#include "services/backup_sheets.h"
#include "services/blocking_wait.h"
#include "services/excel_service.h"
#include "services/import_cells.h"
#include "services/xlsx_reader.h"
#include "synthetic_ledger.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <ctime>
#include <variant>
#include <vector>

namespace {

// CPU seconds of the whole process (every thread), to read beside the wall time on a busy machine.
double cpuSeconds()
{
    // clock_gettime with CLOCK_PROCESS_CPUTIME_ID reports the CPU time used by all threads of the
    // process so far, so the difference of two calls is the CPU spent between them.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    // For example, tv_sec 2 and tv_nsec 500,000,000 give 2.5 seconds.
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
// Set by bareInsert and timedImport. main copies or prints it right after each call, before the
// next timed step overwrites it.
double g_cpu = 0; // CPU seconds of the last timed step

using Cell = std::variant<std::monostate, std::string, qint64, double>;
using Table = std::vector<std::vector<Cell>>;

// The synthetic ledger generator of the bench folder; if it leaves the file empty, a ledger of
// the same shape is written here.
void makeLedger(const QString& path, int vouchers)
{
    writeSyntheticLedger(path, vouchers);
    auto db = AppDatabase::file(path);
    // value_or(0) counts a missing result as empty. Any voucher at all means the generator's
    // ledger is kept and nothing is added here.
    if (db->runSync([](Sql& sql) { return sql.scalarInt("SELECT COUNT(*) FROM transactions").value_or(0); }) > 0)
        return;
    // Every insert below runs in one transaction, so the fallback ledger is committed whole.
    db->transactionSync([vouchers](Sql& sql) {
        // The fixed seed 42 makes the heads, amounts, dates and donor choices repeat from run to
        // run. The ids from QUuid::createUuid do not repeat.
        QRandomGenerator rng(42);
        QStringList heads;
        // Heads 0 to 14 are Income and heads 15 to 32 are Expense. The loop index is the last
        // argument.
        for (int i = 0; i < 33; ++i) {
            heads << QStringLiteral("head-%1").arg(i);
            sql.insert(AccountHeadsCompanion::insert(heads.last(), QStringLiteral("Head %1").arg(i),
                                                     i < 15 ? "Income" : "Expense", i));
        }
        for (int i = 0; i < 5; ++i)
            sql.insert(RegionsCompanion::insert(QStringLiteral("region-%1").arg(i), QStringLiteral("Region %1").arg(i),
                                                QStringLiteral("R%1").arg(i)));
        QStringList donors;
        for (int i = 0; i < 2000; ++i) {
            donors << QUuid::createUuid().toString(QUuid::WithoutBraces);
            DonorsCompanion d = DonorsCompanion::insert(donors.last(), 1000 + i, QStringLiteral("Donor %1").arg(i));
            d.phoneNumber = std::optional<QString>(QString::number(5550000 + i));
            d.regionCode = std::optional<QString>(QStringLiteral("R%1").arg(i % 5));
            sql.insert(d);
        }
        // bounded(365) gives 0 to 364 days, so dates run from 2026-04-01 to 2027-03-31.
        const QDate start(2026, 4, 1);
        for (int i = 0; i < vouchers; ++i) {
            TransactionsCompanion t = TransactionsCompanion::insert(
                QUuid::createUuid().toString(QUuid::WithoutBraces), heads[int(rng.bounded(33))],
                double(rng.bounded(100000)) / 100.0 + 1, start.addDays(rng.bounded(365)).toString(Qt::ISODate),
                QStringLiteral("V%1").arg(i));
            // About 6 vouchers in 10 get one of the 2000 donors. The draw happens on every
            // voucher, so it shifts the rest of the random sequence too.
            t.memberId = rng.bounded(10) < 6 ? NullableSlot<QString>(std::optional<QString>(donors[int(rng.bounded(2000))]))
                                             : null<QString>();
            t.description = std::optional<QString>(QStringLiteral("Voucher %1").arg(i));
            t.remarks = null<QString>();
            // About 8 vouchers in 10 carry their own index as this reference.
            t.preDigitizationRef = rng.bounded(10) < 8 ? NullableSlot<qint64>(std::optional<qint64>(i)) : null<qint64>();
            sql.insert(t);
        }
    });
}

qint64 voucherCount(const QString& path)
{
    // A missing file returns -1. That never equals a voucher count, so main writes a fresh ledger.
    if (!QFile::exists(path))
        return -1;
    SQLite::Database db(path.toStdString());
    return db.execAndGet("SELECT COUNT(*) FROM transactions").getInt64();
}

// Every backed-up table's cells, read once (not timed).
std::vector<Table> readTables(const QString& path)
{
    SQLite::Database db(path.toStdString());
    std::vector<Table> tables;
    for (const auto& sheet : backup_sheets::all()) {
        QStringList cols;
        for (const auto& c : sheet.columns)
            cols << QString::fromLatin1(c.header);
        // The columns are the sheet's headers, in the sheet's order, and the rows follow the
        // sheet's own ordering clause.
        SQLite::Statement st(db, QStringLiteral("SELECT %1 FROM %2 %3")
                                     .arg(cols.join(", "), QLatin1String(sheet.table), QLatin1String(sheet.order))
                                     .toStdString());
        Table t;
        while (st.executeStep()) {
            std::vector<Cell> row;
            for (int c = 0; c < st.getColumnCount(); ++c) {
                const auto v = st.getColumn(c);
                // Text and any other type, blobs included, fall to the default and are kept as
                // strings.
                switch (v.getType()) {
                case SQLITE_NULL: row.emplace_back(); break;
                case SQLITE_INTEGER: row.emplace_back(qint64(v.getInt64())); break;
                case SQLITE_FLOAT: row.emplace_back(v.getDouble()); break;
                default: row.emplace_back(v.getString()); break;
                }
            }
            t.push_back(std::move(row));
        }
        tables.push_back(std::move(t));
    }
    return tables;
}

// Both this loop and readTables go through backup_sheets::all() in the same order, so tables[i]
// belongs to sheet i.
double bareWrite(const std::vector<Table>& tables, const QString& out)
{
    QElapsedTimer timer;
    timer.start();
    lxw_workbook_options options{};
    // In constant-memory mode libxlsxwriter writes each row out as it goes, so rows must be
    // written in ascending order, as they are here.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(out.toLocal8Bit().constData(), &options);
    lxw_format* header = workbook_add_format(wb);
    format_set_bold(header);
    size_t i = 0;
    for (const auto& sheet : backup_sheets::all()) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.name);
        for (size_t c = 0; c < sheet.columns.size(); ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), sheet.columns[c].header, header);
        lxw_row_t r = 1;
        for (const auto& row : tables[i]) {
            for (size_t c = 0; c < row.size(); ++c) {
                // monostate cells, read from NULL, are skipped and left blank.
                if (auto s = std::get_if<std::string>(&row[c]))
                    worksheet_write_string(ws, r, lxw_col_t(c), s->c_str(), nullptr);
                else if (auto n = std::get_if<qint64>(&row[c]))
                    worksheet_write_number(ws, r, lxw_col_t(c), double(*n), nullptr);
                else if (auto d = std::get_if<double>(&row[c]))
                    worksheet_write_number(ws, r, lxw_col_t(c), *d, nullptr);
            }
            ++r;
        }
        ++i;
    }
    // The workbook file is finished here, so the time counts the whole write to disk.
    workbook_close(wb);
    return timer.elapsed() / 1000.0;
}

void createSchema(const QString& path)
{
    // Opening the file through AppDatabase and waiting for an empty job makes sure whatever that
    // opening sets up is done before the caller goes on.
    AppDatabase::file(path)->runSync([](Sql&) {});
}

double bareInsert(const std::vector<Table>& tables, const QString& path)
{
    createSchema(path);
    // OPEN_READWRITE without OPEN_CREATE requires the file to exist, which is why createSchema
    // runs first.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec("PRAGMA foreign_keys = ON");
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuSeconds();
    SQLite::Transaction tx(db);
    size_t i = 0;
    for (const auto& sheet : backup_sheets::all()) {
        QStringList cols, marks;
        for (const auto& c : sheet.columns) {
            cols << QString::fromLatin1(c.header);
            marks << "?";
        }
        SQLite::Statement st(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(QLatin1String(sheet.table), cols.join(", "), marks.join(", "))
                                     .toStdString());
        for (const auto& row : tables[i]) {
            // The statement is reset before each row. Every column is bound again for every row,
            // so no value is left over from the row before.
            st.reset();
            for (size_t c = 0; c < row.size(); ++c) {
                // SQLite numbers its parameters from 1.
                const int k = int(c) + 1;
                if (auto s = std::get_if<std::string>(&row[c]))
                    st.bind(k, *s);
                else if (auto n = std::get_if<qint64>(&row[c]))
                    st.bind(k, int64_t(*n));
                else if (auto d = std::get_if<double>(&row[c]))
                    st.bind(k, *d);
                else
                    st.bind(k);
            }
            st.exec();
        }
        ++i;
    }
    // A single commit for all tables. If an insert throws first, the Transaction's destructor
    // rolls everything back.
    tx.commit();
    g_cpu = cpuSeconds() - cpu;
    return timer.elapsed() / 1000.0;
}

double timedImport(ImportMode mode, const QString& book, const QString& path, ImportResult& result)
{
    createSchema(path);
    // The database is opened and an empty job is waited for before the timer starts, so the cost
    // of opening stays out of the figure.
    auto db = AppDatabase::file(path);
    db->runSync([](Sql&) {});
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuSeconds();
    // blockingWait holds until the import's future is done, so the time covers the whole import.
    result = blockingWait(ExcelService::importFile(db, mode, book));
    g_cpu = cpuSeconds() - cpu;
    return timer.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // std::atoi gives 0 for text that is not a number.
    const int vouchers = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir temp;
    // A work folder named on the command line outlives the run. Otherwise the temporary folder is
    // removed at exit.
    const QDir work(argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path());
    const QString ledger = work.filePath("ledger.db");
    // Outputs of an earlier run are removed, so the export, the bare write and each import write
    // to new files.
    for (const char* f : {"bare.db", "merge.db", "append.db", "bare.xlsx", "export.xlsx"})
        QFile::remove(work.filePath(QLatin1String(f)));
    QDir(work.filePath("quenvale-backups")).removeRecursively();
    // A ledger of the right size left in the work folder by an earlier run is used again: a
    // million vouchers take a while to write.
    if (voucherCount(ledger) != vouchers) {
        QFile::remove(ledger);
        makeLedger(ledger, vouchers);
    }
    // Read once and left untimed. The same cells feed both bareWrite and bareInsert.
    const auto tables = readTables(ledger);
    size_t rows = 0;
    for (const auto& t : tables)
        rows += t.size();
    std::printf("ledger: %d vouchers, %zu rows in all\n", vouchers, rows);

    const double bare = bareWrite(tables, work.filePath("bare.xlsx"));
    auto source = AppDatabase::file(ledger);
    QElapsedTimer timer;
    timer.start();
    const QString book = work.filePath("export.xlsx");
    blockingWait(ExcelService::exportToFile(source, book));
    const double exported = timer.elapsed() / 1000.0;
    std::printf("export          %7.2f s   bare libxlsxwriter %7.2f s   ratio %.2f (target <= 1.3)\n", exported, bare,
                exported / bare);

    {
        // The reader alone: every sheet streamed and every cell turned into its text.
        timer.restart();
        // Opening the workbook is inside the timed span. The character total is printed with the
        // time.
        const auto wb = XlsxReader::open(book);
        qint64 chars = 0;
        for (const QString& sheet : wb->sheetNames())
            wb->forEachRow(sheet, [&](int, const XlsxRow& row, qint64) {
                for (int c = 0; c < int(row.size()); ++c)
                    chars += import_cells::_str(row, c).size();
            });
        std::printf("read workbook   %7.2f s   (%lld characters)\n", timer.elapsed() / 1000.0, chars);
    }
    // The prepared inserts run once, and both import modes are compared with that one figure.
    const double inserts = bareInsert(tables, work.filePath("bare.db"));
    // Copied here because each timedImport call overwrites g_cpu.
    const double insertsCpu = g_cpu;
    for (ImportMode mode : {ImportMode::Merge, ImportMode::Append}) {
        ImportResult r;
        // Each mode imports into its own file, which was removed above, so neither mode sees the
        // other's rows.
        const QString target = work.filePath(mode == ImportMode::Merge ? "merge.db" : "append.db");
        const double t = timedImport(mode, book, target, r);
        std::printf("%-15s %7.2f s   prepared inserts   %7.2f s   ratio %.2f (target <= 2)   %s\n",
                    mode == ImportMode::Merge ? "merge import" : "append", t, inserts, t / inserts,
                    r.summary().toLocal8Bit().constData());
        std::printf("%-15s %7.2f s CPU (all threads)   prepared inserts %5.2f s CPU\n", "", g_cpu, insertsCpu);
    }
    return 0;
}
