#include "books/whole_books.h"

#include <ranges>

namespace books::whole {

void eraseAll(BookWriter& writer)
{
    for (const tables::Table* table : tables::all() | std::views::reverse)
        writer.eraseAll(*table);
}

void eraseVouchersAndHeads(BookWriter& writer)
{
    writer.eraseAll(tables::transactions);
    writer.eraseAll(tables::accountHeads);
}

QFuture<void> resetAll(Books& books, Source source, std::function<void(Sql&)> underLock)
{
    return books.apply(
        kResetAllData, std::move(source),
        [underLock = std::move(underLock)](BookWriter& writer) {
            if (underLock)
                underLock(writer.sql());
            eraseAll(writer);
        },
        true);
}

} // namespace books::whole
