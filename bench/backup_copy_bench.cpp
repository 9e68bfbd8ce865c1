// Times the copies of the books on a synthetic ledger (100,000 vouchers unless told otherwise):
// one copy (online backup, integrity check, rename), the check that finds the books equal to the
// newest copy, and a restore; then the desktop program's start-up with and without the daily
// copy: the time until the window is shown and until the home screen's first figures are in.
//
// backup_copy_bench [VOUCHERS] [RUNS]   (run with QT_QPA_PLATFORM=offscreen or under a display)
#include "synthetic_ledger.h"

#include "database/app_database.h"
#include "platform/documents_folder.h"
#include "platform/preferences_store.h"
#include "providers/app_scope.h"
#include "screens/dashboard_screen.h"
#include "screens/quenvale_app.h"
#include "services/automatic_copies.h"
#include "services/backup_copies.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

struct StartUp {
    double window = 0;  // construction to the window shown and exposed
    double figures = 0; // construction to the first reload shown
    double copy = 0;    // construction to the daily copy written (0 without it)
};

// One start of the desktop program on the ledger in `documents`, as main() does it.
StartUp startOnce(const QString& documents, bool dailyCopy)
{
    QDir(QDir(documents).filePath(QStringLiteral("quenvale-backups"))).removeRecursively();
    auto prefs = std::make_shared<MemoryPreferencesStore>();
    prefs->set(QStringLiteral("db_mode"), QStringLiteral("actual"));
    StartUp r;
    QElapsedTimer t;
    t.start();
    {
        AppScope scope(prefs);
        QuenvaleApp window(scope);
        AutomaticCopies copies;
        if (dailyCopy)
            copies.follow(scope);
        bool reloaded = false;
        QObject::connect(window.dashboard(), &DashboardScreen::reloaded, [&] { reloaded = true; });
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            std::fprintf(stderr, "the window was not exposed\n");
        r.window = seconds(t);
        while (!reloaded)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        r.figures = seconds(t);
        if (dailyCopy) {
            const QDir folder(QDir(documents).filePath(QStringLiteral("quenvale-backups")));
            while (folder.entryList({QStringLiteral("*-daily.db")}, QDir::Files).isEmpty())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            r.copy = seconds(t);
        }
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int vouchers = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int runs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5;
    QTemporaryDir documents;
    DocumentsFolder::setFinder([path = documents.path()] { return std::optional<QString>(path); });
    const QString dbPath = documents.filePath(QStringLiteral("quenvale.db"));
    writeSyntheticLedger(dbPath, vouchers);
    std::printf("ledger: %d vouchers, %.1f MB\n", vouchers,
                double(QFileInfo(dbPath).size()) / (1024.0 * 1024.0));

    // The copies themselves, on the database's worker as the program takes them.
    std::vector<double> take, same, restore;
    {
        auto db = AppDatabase::file(dbPath);
        for (int i = 0; i < runs; ++i) {
            QDir(BackupCopies::folderFor(dbPath)).removeRecursively();
            const QDateTime at(QDate(2026, 12, 15), QTime(9, i));
            db->runSync([&](Sql& sql) {
                QElapsedTimer t;
                t.start();
                const auto copy =
                    BackupCopies::take(sql, dbPath, CopyReason::Daily, at);
                take.push_back(seconds(t));
                t.restart();
                if (BackupCopies::take(sql, dbPath, CopyReason::OnClose,
                                       at))
                    std::fprintf(stderr, "an unchanged ledger was copied again\n");
                same.push_back(seconds(t));
                t.restart();
                BackupCopies::restore(sql, dbPath, QFileInfo(*copy).fileName(), at);
                restore.push_back(seconds(t));
            });
        }
    }
    std::printf("copy (backup + integrity check + rename): median %.3f s, min %.3f s\n",
                median(take), *std::min_element(take.begin(), take.end()));
    std::printf("books equal to the newest copy (counts + digests): median %.3f s\n", median(same));
    std::printf("restore (check + digest + online backup over the books): median %.3f s\n",
                median(restore));

    // Start-up, alternating with and without the daily copy after one warm-up of each.
    startOnce(documents.path(), false);
    startOnce(documents.path(), true);
    std::vector<double> windowWithout, windowWith, figuresWithout, figuresWith, copyDone;
    for (int i = 0; i < runs; ++i) {
        const StartUp a = startOnce(documents.path(), false);
        const StartUp b = startOnce(documents.path(), true);
        windowWithout.push_back(a.window);
        figuresWithout.push_back(a.figures);
        windowWith.push_back(b.window);
        figuresWith.push_back(b.figures);
        copyDone.push_back(b.copy);
    }
    std::printf(
        "start-up without the daily copy: window %.3f s, first figures %.3f s (medians of %d)\n",
        median(windowWithout), median(figuresWithout), runs);
    std::printf("start-up with the daily copy:    window %.3f s, first figures %.3f s, copy "
                "written %.3f s\n",
                median(windowWith), median(figuresWith), median(copyDone));
    return 0;
}
