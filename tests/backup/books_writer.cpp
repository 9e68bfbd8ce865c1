// Another program writing the books, for the tests of changes that race it:
//   books_writer BOOKS SQL
// begins an IMMEDIATE transaction (the books' write lock), runs SQL in it, prints "locked" and
// waits for a line on its input; then it commits and exits. Exit 1 when anything fails.
#include <sqlite3.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: books_writer BOOKS SQL\n");
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK)
        return 1;
    sqlite3_busy_timeout(db, 20000);
    const auto exec = [db](const char* sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
        if (rc != SQLITE_OK)
            std::fprintf(stderr, "%s: %s\n", sql, error ? error : "failed");
        sqlite3_free(error);
        return rc == SQLITE_OK;
    };
    if (!exec("BEGIN IMMEDIATE") || !exec(argv[2]))
        return 1;
    std::printf("locked\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 1;
    const bool committed = exec("COMMIT");
    sqlite3_close(db);
    return committed ? 0 : 1;
}
