#pragma once

#include "books/books.h"

#include <QFuture>

// The registers kept by code or name: account heads, regions and relationships.
namespace books {

namespace heads {

// Whether a head may be given a name another head has already (trimmed, in any letter case):
// "Office Rent" beside "office rent" is usually a slip, so the operation refuses it unless the
// user, asked, chose to keep both.
enum class SameName { Refuse, Allow };

// "A head named "Office Rent" already exists. Add another?": the question a refusal carries.
QString sameNameQuestion(const QString& existingName);

// "Account head added": a new head under a new id. Duplicate (with sameNameQuestion) when
// another head has the name and `sameName` is Refuse.
QFuture<Outcome> add(Books& books, QString name, QString category, qint64 sequence, Source source,
                     SameName sameName = SameName::Refuse);
// "Account head changed": name, category and display sequence (its place in the chart). Gone
// when the head is gone; Duplicate as add() when another head has the new name.
QFuture<Outcome> edit(Books& books, QString id, QString name, QString category, qint64 sequence,
                      Source source, SameName sameName = SameName::Refuse);
// "Account head deleted"; InUse while vouchers are booked to it.
QFuture<Outcome> remove(Books& books, QString id, Source source);

} // namespace heads

// The two small registers kept by code: regions (code, name) and relationships (code, label).
// A code is trimmed and upper-cased by the form and never changes once saved.
enum class CodeList { Regions, Relationships };

namespace codes {

// "Region added" / "Relationship added". Duplicate when the code is taken.
QFuture<Outcome> add(Books& books, CodeList list, QString code, QString name, Source source);
// "Region renamed" / "Relationship renamed". Gone when the line is gone.
QFuture<Outcome> rename(Books& books, CodeList list, QString id, QString name, Source source);
// "Region deleted" / "Relationship deleted"; InUse while donors (family members) refer to it.
QFuture<Outcome> remove(Books& books, CodeList list, QString id, Source source);

} // namespace codes

} // namespace books
