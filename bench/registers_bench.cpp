// Times the transactions browser on a synthetic ledger of 100,000 vouchers and 2,000 donors:
//  - load: the screen's reload (query on the worker, search texts, filter, model reset, repaint)
//    against the sqlite3 command-line shell running the same three SELECTs on the same file;
//  - keystroke: UI-thread work of one typed character in the text or date search
//    (filter + model reset + a forced repaint of the table).
// Usage: bench_registers [vouchers [ledger.db]]   (prints medians; exits 1 when a target is missed)
// A ledger file written before by make_ledger is copied instead of writing a new one.
#include "process_memory.h"
#include "synthetic_ledger.h"

#include "database/app_database.h"
#include "platform/documents_folder.h"
#include "platform/preferences_store.h"
#include "providers/app_scope.h"
#include "screens/view_transactions_screen.h"
#include "services/period_ledger.h"
#include "widgets/page_navigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

// CPU time of the calling thread, in ms: the "UI-thread work" of a keystroke, unaffected by
// other programs competing for the processor.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// CPU time of every thread of this process, in ms, so the load's work on the database worker
// counts as well as the UI thread's.
double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// User plus system time of children that have ended and been waited for, in ms; the difference
// around `cliMs` is the sqlite3 shell's own CPU, because `waitForFinished` reaps it.
double childrenCpuMs()
{
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// Takes the vector by value so the sort leaves the caller's order alone; for an even count it
// picks the upper middle (four values give the third smallest), and for none it gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Fills the ledger ourselves when the shared generator has written nothing.
void fillLedger(AppDatabase& db, int vouchers)
{
    // One transaction for every insert, so the rows are committed together instead of one commit
    // per row.
    db.transactionSync([vouchers](Sql& sql) {
        // A fixed seed keeps dates, amounts, heads and words the same from run to run; the ids are
        // fresh UUIDs each time.
        QRandomGenerator rng(42);
        static const char* words[] = {"rent",     "electricity", "monthly", "gift",   "donation", "school",
                                      "fees",     "repairs",     "roof",    "annual", "festival", "food",
                                      "medicine", "transport",   "books",   "water",  "salary",   "hall"};
        std::vector<QString> heads;
        // 33 heads, the first 15 Income and the other 18 Expense; names cycle through the 18 words
        // by i % 18.
        for (int i = 0; i < 33; ++i) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            sql.insert(AccountHeadsCompanion::insert(id, QStringLiteral("Head %1 %2").arg(i).arg(words[i % 18]),
                                                     i < 15 ? QStringLiteral("Income") : QStringLiteral("Expense")));
            heads.push_back(id);
        }
        for (int i = 0; i < 5; ++i)
            sql.insert(RegionsCompanion::insert(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                QStringLiteral("Region %1").arg(i), QStringLiteral("R%1").arg(i)));
        std::vector<QString> donors;
        for (int i = 1; i <= 2000; ++i) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            DonorsCompanion c = DonorsCompanion::insert(id, i, QStringLiteral("Donor %1 Name").arg(i));
            // i % 3 is nonzero for two donors in three, so a third of the donors have no family
            // name; every donor gets a region R0..R4 from i % 5.
            if (i % 3)
                c.donorFamilyName = NullableSlot<QString>(std::in_place, QStringLiteral("House %1").arg(i * 7));
            c.regionCode = NullableSlot<QString>(std::in_place, QStringLiteral("R%1").arg(i % 5));
            sql.insert(c);
            donors.push_back(id);
        }
        const QDate start(2026, 4, 1);
        // Dates fall at random over the 365 days from 2026-04-01; amounts are quarters from 0 to
        // 24,999.75; about 60 % link a donor and 80 % carry a paper reference.
        for (int i = 0; i < vouchers; ++i) {
            const QString date = start.addDays(rng.bounded(365)).toString(QStringLiteral("yyyy-MM-dd"));
            TransactionsCompanion c = TransactionsCompanion::insert(
                QUuid::createUuid().toString(QUuid::WithoutBraces), heads[rng.bounded(33)],
                double(rng.bounded(100000)) / 4.0, date, QStringLiteral("V-%1").arg(i + 1));
            if (rng.bounded(100) < 60)
                c.memberId = NullableSlot<QString>(std::in_place, donors[rng.bounded(2000)]);
            c.description = NullableSlot<QString>(
                std::in_place, QStringLiteral("%1 %2 %3").arg(words[rng.bounded(18)], words[rng.bounded(18)]).arg(i));
            if (rng.bounded(100) < 80)
                c.preDigitizationRef = NullableSlot<qint64>(std::in_place, qint64(rng.bounded(5000)));
            sql.insert(c);
        }
    });
}

// The sqlite3 shell running the browser's three reads, output thrown away.
double cliMs(const QString& path)
{
    // The same three reads the browser makes, with the period bounds of 2026-04-01..2027-03-31
    // used in main.
    const QByteArray script = QByteArrayLiteral(
        "SELECT id, head_name, category, sequence FROM account_heads;\n"
        "SELECT id, head_id, amount, transaction_date, voucher_no, member_id, description, remarks, "
        "pre_digitization_ref FROM transactions WHERE transaction_date >= '2026-04-01' AND transaction_date <= "
        "'2027-03-31' ORDER BY transaction_date DESC, rowid DESC;\n"
        "SELECT id, donor_code, donor_name, donor_family_name, phone_number, email, address, region_code, "
        "family_photo_path FROM donors;\n");
    QProcess p;
    // Output goes to the null device, so the time is query work and process start, not terminal
    // printing.
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    // The timer starts before the process does, so launching sqlite3 counts against the shell just
    // as the screen's own setup counts against the load.
    t.start();
    p.start(QStringLiteral("sqlite3"), {path});
    p.waitForStarted();
    p.write(script);
    p.closeWriteChannel();
    // -1 waits with no timeout, however large the file.
    p.waitForFinished(-1);
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // Set unconditionally, so the bench never opens a window even when a display is there.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    // atoi gives 0 for a count that is not a number.
    const int vouchers = argc > 1 ? std::atoi(argv[1]) : 100000;

    QTemporaryDir dir;
    const QString folder = dir.path();
    // The documents folder resolves to the temporary directory, the one that holds quenvale.db.
    DocumentsFolder::setFinder([folder] { return std::optional<QString>(folder); });
    const QString path = dir.filePath(QStringLiteral("quenvale.db"));
    if (argc > 2) {
        if (!QFile::copy(QString::fromLocal8Bit(argv[2]), path)) {
            std::fprintf(stderr, "cannot copy %s\n", argv[2]);
            return 2;
        }
    } else {
        // With no ledger given, the shared generator writes one of the requested size.
        writeSyntheticLedger(path, vouchers);
    }
    {
        auto db = AppDatabase::file(path);
        const qint64 have = db->runSync(
            [](Sql& sql) { return sql.scalarInt(QStringLiteral("SELECT COUNT(*) FROM transactions")).value_or(0); });
        // Fewer rows than asked for (for example, when the generator wrote nothing or a copied
        // ledger is smaller) adds the full count through `fillLedger`, not the difference.
        if (have < vouchers)
            fillLedger(*db, vouchers);
        // Closed before the screen opens the file through the app scope.
        db->close();
    }

    // With BENCH_PARTS set, each stage of the load is timed on its own three times: the select,
    // the period ledger, the browser data and three filters.
    if (qEnvironmentVariableIsSet("BENCH_PARTS")) {
        auto db = AppDatabase::file(path);
        GlobalSettings settings = GlobalSettings::defaultSettings().copyWith(
            {.periodStart = QDate(2026, 4, 1).startOfDay(), .periodEnd = QDate(2027, 3, 31).startOfDay()});
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            auto vouchers = db->runSync([&](Sql& sql) { return selectPeriodVouchers(sql, settings.periodStartText(), settings.periodEndText()); });
            const double sel = t.nsecsElapsed() / 1e6;
            t.restart();
            PeriodLedger ledger = db->runSync([&](Sql& sql) { return loadPeriodLedger(sql, settings); });
            const double led = t.nsecsElapsed() / 1e6;
            t.restart();
            auto data = makeTransactionsBrowserData(std::move(ledger));
            const double mk = t.nsecsElapsed() / 1e6;
            t.restart();
            // A one-letter search that matches widely, a narrow word, and a date prefix alone, to
            // show how filter cost follows the text.
            auto shown = filterTransactions(*data, QStringLiteral("e"), {});
            const double f1 = t.nsecsElapsed() / 1e6;
            t.restart();
            auto shown2 = filterTransactions(*data, QStringLiteral("rent"), {});
            const double f2 = t.nsecsElapsed() / 1e6;
            t.restart();
            auto shown3 = filterTransactions(*data, QStringLiteral(""), QStringLiteral("2026-0"));
            const double f3 = t.nsecsElapsed() / 1e6;
            std::printf("select %.1f  ledger %.1f  browserdata %.1f  filter(e) %.2f [%zu] filter(rent) %.2f [%zu] date %.2f\n",
                        sel, led, mk, f1, shown.size(), f2, shown2.size(), f3);
        }
        db->close();
    }

    auto prefs = std::make_shared<MemoryPreferencesStore>();
    AppScope scope(prefs);
    // The actual mode, with the period set to the same year the ledger's dates fall in.
    scope.setMode(DbMode::actual);
    scope.globalSettings().updatePeriod(QDate(2026, 4, 1).startOfDay(), QDate(2027, 3, 31).startOfDay());
    QStackedWidget stack;
    PageNavigator navigator(&stack);

    // Memory: the peak while the screen opens and loads the period, over what was before.
    startMemoryMeasure();
    // Taken right after the heap is trimmed and the peak reset, so the figures below are only what
    // the screen adds.
    const qint64 memoryBefore = processMemory("VmRSS:");
    auto* screen = new ViewTransactionsScreen(ScreenContext{scope, navigator});
    screen->resize(1400, 900);
    {
        // The spy exists before `show()`, so a `loaded` signal sent during the first load is
        // caught; the wait gives up after 60 s.
        QSignalSpy first(screen, &ViewTransactionsScreen::loaded);
        screen->show();
        first.wait(60000);
    }
    const int rows = screen->model()->rowCount();
    // VmHWM has counted from `startMemoryMeasure`, so this is the highest the process reached
    // while the screen opened and loaded, above the baseline.
    const qint64 memoryPeak = processMemory("VmHWM:") - memoryBefore;
    const qint64 memoryKept = processMemory("VmRSS:") - memoryBefore;

    // Load, alternating with the shell so both see the same cache state.
    std::vector<double> loads, clis, loadCpus, cliCpus;
    // Seven rounds, so each median is the fourth value.
    for (int i = 0; i < 7; ++i) {
        const double child0 = childrenCpuMs();
        clis.push_back(cliMs(path));
        cliCpus.push_back(childrenCpuMs() - child0);
        // The spy is made before `load()` and checked before waiting; a `loaded` already sent must
        // not be waited for again, as `wait` only ends on a new signal.
        QSignalSpy spy(screen, &ViewTransactionsScreen::loaded);
        QElapsedTimer t;
        t.start();
        const double cpu0 = processCpuMs();
        screen->load();
        if (spy.isEmpty())
            spy.wait(60000);
        // A forced repaint, so painting the reset table is part of the load time.
        screen->view()->viewport()->repaint();
        loads.push_back(double(t.nsecsElapsed()) / 1e6);
        // Process CPU, which includes the worker thread that runs the query.
        loadCpus.push_back(processCpuMs() - cpu0);
    }

    // Keystrokes: UI-thread work from the key event to the repainted table.
    QLineEdit* search = screen->findChild<QLineEdit*>(QStringLiteral("textSearch"));
    QLineEdit* dateSearch = screen->findChild<QLineEdit*>(QStringLiteral("dateSearch"));
    QTableView* view = screen->view();
    std::vector<double> keys, keysWall;
    // Measures one key from event to repainted table: thread CPU for the UI thread's work, plus
    // wall time beside it.
    auto stroke = [&](QLineEdit* field, auto key) {
        QElapsedTimer t;
        t.start();
        const double cpu0 = threadCpuMs();
        QTest::keyClick(field, key);
        view->viewport()->repaint();
        keys.push_back(threadCpuMs() - cpu0);
        keysWall.push_back(double(t.nsecsElapsed()) / 1e6);
        if (qEnvironmentVariableIsSet("BENCH_PARTS")) {
            const double f0 = threadCpuMs();
            // Under BENCH_PARTS the filter is run again after the measured keystroke, so that
            // filter plus model reset and repaint can be timed apart without changing the figures
            // already pushed.
            screen->applyFilter();
            const double f1 = threadCpuMs();
            view->viewport()->repaint();
            const double f2 = threadCpuMs();
            std::printf("  %-10s %-8s filter+reset %.2f ms, repaint %.2f ms, rows %d\n",
                        qPrintable(search->text()), qPrintable(dateSearch->text()), f1 - f0, f2 - f1,
                        screen->model()->rowCount());
        }
    };
    // Types every character and then as many backspaces, leaving the field empty again; the five
    // texts below give 8 + 16 + 8 + 2 + 14 = 48 keystrokes.
    auto type = [&](QLineEdit* field, const QString& text) {
        for (QChar c : text)
            stroke(field, c.toLatin1());
        for (qsizetype i = 0; i < text.size(); ++i)
            stroke(field, Qt::Key_Backspace);
    };
    type(search, QStringLiteral("rent"));
    type(search, QStringLiteral("donor 12"));
    type(search, QStringLiteral("v-99"));
    type(search, QStringLiteral("e"));
    type(dateSearch, QStringLiteral("2026-06"));
    // The worst keystroke is printed beside the target but plays no part in the verdict.
    const double worstKey = *std::max_element(keys.begin(), keys.end());

    const double load = median(loads), cli = median(clis), key = median(keys);
    std::printf("rows shown:             %d\n", rows);
    std::printf("sqlite3 CLI (median):   %.1f ms\n", cli);
    // The load's goal is stated against the shell: at most twice its median.
    std::printf("browser load (median):  %.1f ms  (%.2fx the CLI; target <= 2x)\n", load, load / cli);
    std::printf("CPU time (median):      load %.1f ms, CLI %.1f ms (%.2fx)\n", median(loadCpus), median(cliCpus),
                median(loadCpus) / median(cliCpus));
    std::printf("keystroke (median):     %.2f ms UI-thread CPU over %zu keystrokes, worst %.2f ms (target < 16 ms);"
                " wall clock median %.2f ms\n",
                key, keys.size(), worstKey, median(keysWall));
    // Bytes per voucher divide the peak by the rows shown; with no rows it prints 0 instead of
    // dividing by zero.
    std::printf("memory: peak %.1f MB over before the screen opened (%.0f bytes per voucher, target <= 250), "
                "%.1f MB kept while shown\n",
                double(memoryPeak) / 1e6, rows ? double(memoryPeak) / rows : 0.0, double(memoryKept) / 1e6);
    delete screen;
    // The verdict checks only the load against twice the shell and the median keystroke under 16
    // ms; memory is printed for reading.
    const bool ok = load <= 2 * cli && key < 16;
    std::printf("%s\n", ok ? "PASS" : "MISS");
    return ok ? 0 : 1;
}
