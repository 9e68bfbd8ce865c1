/*
 * Reads, shows and moves the date the books are closed up to, kept as ISO text in book_settings
 * under kClosedUntilKey. closeUntil and reopen change it through BookWriter::setBookSetting inside
 * an apply transaction, so the change is logged and announced like a record change. closedUntil
 * reads the stored text back and parses it with the same ISO pattern. closedText turns it into the
 * refusal message.
 */
#include "books/closing.h"

#include "database/sql.h"

namespace books::closing {

std::optional<QDate> closedUntil(Sql& sql)
{
    std::optional<QDate> out;
    sql.forEachRow(QStringLiteral("SELECT value FROM book_settings WHERE id = ?"),
                   {QString::fromLatin1(kClosedUntilKey)}, [&](const SqlRow& r) {
                       // A stored value that does not parse as a date counts as not closed: out
                       // stays empty.
                       const QDate d = QDate::fromString(r.text(0), QStringLiteral("yyyy-MM-dd"));
                       if (d.isValid())
                           out = d;
                   });
    return out;
}

QString closedText(const QDate& until, const QString& dateFormat)
{
    // A fixed English (US) locale keeps month names in the pattern from following the system
    // language; a pattern that yields nothing falls back to ISO.
    QString shown = QLocale(QLocale::English, QLocale::UnitedStates).toString(until, dateFormat);
    if (shown.isEmpty())
        shown = until.toString(QStringLiteral("yyyy-MM-dd"));
    return QStringLiteral("The books are closed up to %1. Vouchers dated on or before it cannot be "
                          "added, changed or deleted.")
        .arg(shown);
}

QFuture<Outcome> closeUntil(Books& books, QDate until, Source source)
{
    return books.apply(QStringLiteral("Books closed"), std::move(source), [until](BookWriter& w) {
        // Refused before anything is written, and apply rolls back any refused outcome anyway.
        if (!until.isValid())
            return Outcome::refused(Outcome::Status::Invalid,
                                    QStringLiteral("The closing date is not a date."));
        // Stored as ISO whatever the display format, because closedUntil parses only that pattern.
        w.setBookSetting(QString::fromLatin1(kClosedUntilKey),
                         until.toString(QStringLiteral("yyyy-MM-dd")));
        return Outcome::done(until.toString(QStringLiteral("yyyy-MM-dd")));
    });
}

QFuture<Outcome> reopen(Books& books, Source source)
{
    return books.apply(QStringLiteral("Books reopened"), std::move(source), [](BookWriter& w) {
        // Removing the setting makes closedUntil return nothing, so no write is refused for its
        // date.
        w.setBookSetting(QString::fromLatin1(kClosedUntilKey), std::nullopt);
        return Outcome::done({});
    });
}

} // namespace books::closing
