// The History page's first screen on a long edit log: the page made, shown offscreen and its
// first page of entries read and laid out, as a treasurer opening it waits for it (target
// < 0.5 s at 1,000,000 entries). Also the page of one record's entries and a search text, which
// reads the whole log.
// Usage: history_page_bench FOLDER   (FOLDER holds quenvale.db with a long log, such as the
//                                      edit-log-long.db that edit_log_bench leaves, renamed)
#include "books/books.h"
#include "database/edit_log.h"
#include "platform/documents_folder.h"
#include "platform/preferences_store.h"
#include "providers/app_scope.h"
#include "screens/history_screen.h"
#include "widgets/page_navigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds from making the page to its first page of entries on screen.
double openMs(AppScope& scope, const QString& recordId, const QString& search, size_t* shown)
{
    QStackedWidget stack;
    PageNavigator navigator(&stack);
    QElapsedTimer t;
    t.start();
    auto* page = new HistoryScreen({scope, navigator}, recordId, QStringLiteral("the record"));
    QSignalSpy loaded(page, &HistoryScreen::loaded);
    navigator.push(page);
    stack.resize(1280, 800);
    stack.show();
    if (loaded.count() == 0)
        loaded.wait(60000);
    if (!search.isEmpty()) {
        // The search reads after a pause in typing; the figure leaves the pause out.
        auto* field = page->findChild<QLineEdit*>(QStringLiteral("historySearch"));
        const qsizetype before = loaded.count();
        field->setText(search);
        t.restart();
        page->reload();
        while (loaded.count() <= before)
            loaded.wait(60000);
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    *shown = page->entries().size();
    // HISTORY_SHOTS=FOLDER keeps a picture of the page at both window sizes, to look at.
    if (const QString shots = qEnvironmentVariable("HISTORY_SHOTS"); !shots.isEmpty())
        for (const QSize size : {QSize(1280, 800), QSize(1024, 680)}) {
            stack.resize(size);
            QCoreApplication::processEvents();
            stack.grab().save(QStringLiteral("%1/history-%2%3-%4.png")
                                  .arg(shots,
                                       recordId.isEmpty() ? QString() : QStringLiteral("record-"),
                                       search.isEmpty() ? QString() : QStringLiteral("search-"))
                                  .arg(size.width()));
        }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: history_page_bench FOLDER (holding quenvale.db)\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    DocumentsFolder::setFinder([folder] { return std::optional<QString>(folder); });
    AppScope scope(std::make_shared<MemoryPreferencesStore>());
    scope.setMode(DbMode::actual);
    const auto [count, someRecord] =
        scope.books()
            .read([](Sql& sql) {
                const edit_log::Head head = edit_log::head(sql);
                QString record;
                for (const edit_log::Entry& e : edit_log::read(sql, {}, 200))
                    if (!e.recordId.isEmpty())
                        record = e.recordId;
                return std::pair{head.count, record};
            })
            .result();

    std::vector<double> first, record, search;
    size_t shown = 0, recordShown = 0, searchShown = 0;
    for (int i = 0; i < 5; ++i) {
        first.push_back(openMs(scope, {}, {}, &shown));
        record.push_back(openMs(scope, someRecord, {}, &recordShown));
    }
    search.push_back(openMs(scope, {}, QStringLiteral("no such text anywhere"), &searchShown));
    std::printf("History page, first screen: %zu of %lld entries in %.1f ms (median of 5; target "
                "< 500 ms)\n",
                shown, count, median(first));
    std::printf("History of one record: %zu entries in %.1f ms (median of 5)\n", recordShown,
                median(record));
    std::printf("A search text that matches nothing, the whole log read: %.1f ms\n",
                median(search));
    return 0;
}
