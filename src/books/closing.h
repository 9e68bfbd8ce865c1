#pragma once

#include "books/books.h"

#include <QDate>
#include <optional>

// The date up to which the books are closed: vouchers dated on or before it stay as they were
// reported. Kept in the books (book_settings), so it travels with the workbook and the copies.
namespace books::closing {

inline constexpr const char* kClosedUntilKey = "closed_until";

std::optional<QDate> closedUntil(Sql& sql);

// "The books are closed up to DATE. Vouchers dated on or before it cannot be added, changed or
// deleted.", the date in `dateFormat`.
QString closedText(const QDate& until, const QString& dateFormat);

// Closes the books up to `until` (or moves the date), logged "Books closed".
QFuture<Outcome> closeUntil(Books& books, QDate until, Source source);
// Opens them again, logged "Books reopened".
QFuture<Outcome> reopen(Books& books, Source source);

} // namespace books::closing
