/*
 * Adds, changes and deletes account heads, regions and relationships. Each public function passes
 * Books::apply an operation name and a lambda. The lambda checks the input, writes through the
 * BookWriter and turns a Refused exception from the write into an Outcome. A failure therefore
 * comes back as a status with a message, never as an exception. Checks run before the write, so
 * input they refuse leaves nothing written by the lambda. Regions and relationships share one set
 * of templates, with their texts picked by CodeList from a static table.
 */
#include "books/masters.h"

#include "books/ids.h"
#include "database/rows.h"

namespace books {

namespace {

Outcome invalid(const QString& message)
{
    return Outcome::refused(Outcome::Status::Invalid, message);
}

// A delete the database refused: `inUse` when records still refer to the one to delete, else
// `context` and the database's reason (a trigger, say).
Outcome refusedDelete(const Refused& refused, const QString& inUse, const QString& context)
{
    // Only a refusal of kind InUse gets the fixed sentence; every other kind keeps the database's
    // reason behind `context`.
    if (refused.problem().kind == Problem::Kind::InUse)
        return Outcome::refused(Outcome::Status::InUse, inUse);
    return refusedOutcome(refused, context);
}

} // namespace

namespace heads {

namespace {

QString notSavedText()
{
    return QStringLiteral("The account head could not be saved: ");
}

std::optional<Outcome> check(const AccountHeadsCompanion& change)
{
    // A name of only blanks is refused before the length limits are checked.
    if (change.headName && change.headName->trimmed().isEmpty())
        return invalid(QStringLiteral("Please enter the account head's name."));
    if (const auto problem = textLimitProblem(tables::accountHeads, change.slotList(), true))
        return invalid(*problem);
    return std::nullopt;
}

// Another head (not `id`) whose name is `name`, trimmed and in any letter case.
std::optional<AccountHead> sameNamed(Sql& sql, const QString& name, const QString& id)
{
    // Compares trimmed, case-folded names, so "Office Rent" matches " office rent". Heads are
    // scanned in rowid order, and the first match is the one the question names.
    const QString wanted = name.trimmed().toCaseFolded();
    for (const AccountHead& h : sql.select<AccountHead>(QStringLiteral("ORDER BY rowid")))
        if (h.id != id && h.headName.trimmed().toCaseFolded() == wanted)
            return h;
    return std::nullopt;
}

std::optional<Outcome> checkName(BookWriter& w, const QString& name, const QString& id,
                                 SameName sameName)
{
    // Allow skips the lookup altogether.
    if (sameName == SameName::Allow)
        return std::nullopt;
    if (const auto other = sameNamed(w.sql(), name, id))
        return Outcome::refused(Outcome::Status::Duplicate, sameNameQuestion(other->headName));
    return std::nullopt;
}

} // namespace

QString sameNameQuestion(const QString& existingName)
{
    return QStringLiteral("A head named \"%1\" already exists. Add another?").arg(existingName);
}

QFuture<Outcome> add(Books& books, QString name, QString category, qint64 sequence, Source source,
                     SameName sameName)
{
    // The id is made before apply, and the returned Outcome carries it so the caller learns the
    // new head's id.
    const auto change = AccountHeadsCompanion::insert(newId(), name, category, sequence);
    return books.apply(QStringLiteral("Account head added"), std::move(source),
                       [change, sameName](BookWriter& w) {
                           if (auto refused = check(change))
                               return *refused;
                           // No id is excluded: the new head is not stored yet, so every existing
                           // head is compared.
                           if (auto refused = checkName(w, *change.headName, QString(), sameName))
                               return *refused;
                           try {
                               w.insert(change);
                           } catch (const Refused& r) {
                               return refusedOutcome(r, notSavedText());
                           }
                           return Outcome::done(*change.id);
                       });
}

QFuture<Outcome> edit(Books& books, QString id, QString name, QString category, qint64 sequence,
                      Source source, SameName sameName)
{
    // The change carries no id; update gets the id separately. The same id is excluded from the
    // same-name search, so a head keeping its own name passes.
    const AccountHeadsCompanion change{
        .headName = name, .category = category, .sequence = sequence};
    return books.apply(
        QStringLiteral("Account head changed"), std::move(source),
        [id, change, sameName](BookWriter& w) {
            if (auto refused = check(change))
                return *refused;
            if (auto refused = checkName(w, *change.headName, id, sameName))
                return *refused;
            try {
                // update returning false means no row had `id`; that is reported as Gone, not as a
                // failure.
                if (!w.update(id, change))
                    return Outcome::refused(
                        Outcome::Status::Gone,
                        QStringLiteral("Nothing was updated: this account head no longer exists."));
            } catch (const Refused& r) {
                return refusedOutcome(r, notSavedText());
            }
            return Outcome::done(id);
        });
}

QFuture<Outcome> remove(Books& books, QString id, Source source)
{
    return books.apply(
        QStringLiteral("Account head deleted"), std::move(source), [id](BookWriter& w) {
            try {
                // Nothing is checked first: whether records refer to the head is left to the
                // database, and refusedDelete turns that refusal into InUse.
                w.remove(tables::accountHeads, id);
            } catch (const Refused& r) {
                return refusedDelete(
                    r, QStringLiteral("Cannot delete — transactions exist for this head."),
                    QStringLiteral("Cannot delete the account head: "));
            }
            return Outcome::done(id);
        });
}

} // namespace heads

namespace codes {

namespace {

// Per list: the table written, the first word of the operation's name, the sentence for a taken
// code and the sentence for a delete refused as in use.
struct ListTexts {
    const tables::Table& table;
    const char* name; // "Region", as the operation's name begins
    QString (*duplicate)(const QString& code);
    QString inUse;
};

const ListTexts& texts(CodeList list)
{
    // Built once, on first use; any CodeList other than Regions gets the relationships texts.
    static const ListTexts regions{
        tables::regions, "Region",
        [](const QString& code) {
            return QStringLiteral("Region code %1 already exists.").arg(code);
        },
        QStringLiteral("Cannot delete — donors still belong to this region.")};
    static const ListTexts relationships{
        tables::relationships, "Relationship",
        [](const QString& code) {
            return QStringLiteral("Relation code %1 already exists.").arg(code);
        },
        QStringLiteral("Cannot delete — family members still have this relationship.")};
    return list == CodeList::Regions ? regions : relationships;
}

// "The region could not be saved: "
QString failureText(CodeList list, const char* what)
{
    // The blanks are filled from the table's noun and `what`, which is "saved" for insert and
    // update and "deleted" for remove.
    return QStringLiteral("The %1 could not be %2: ")
        .arg(QLatin1String(texts(list).table.noun), QLatin1String(what));
}

QString operation(CodeList list, const char* done)
{
    // "Region" with "added" gives "Region added", the name the operation is logged under.
    return QLatin1String(texts(list).name) + QLatin1Char(' ') + QLatin1String(done);
}

template <class Change> std::optional<Outcome> check(const Change& change)
{
    // Only the table's text limits are checked; unlike heads, a blank name is not refused here.
    if (const auto problem = textLimitProblem(Change::table, change.slotList(), true))
        return invalid(*problem);
    return std::nullopt;
}

template <class Change>
Outcome insert(BookWriter& w, CodeList list, const Change& change, const QString& code)
{
    if (auto refused = check(change))
        return *refused;
    // Limits are checked first, then the empty code; a blank name still passes.
    if (code.isEmpty())
        return invalid(QStringLiteral("Please enter the code."));
    try {
        w.insert(change);
    } catch (const Refused& r) {
        // A Taken refusal means another line holds the code: code R1 in regions gives Duplicate
        // with "Region code R1 already exists."
        if (r.problem().kind == Problem::Kind::Taken)
            return Outcome::refused(Outcome::Status::Duplicate, texts(list).duplicate(code));
        return refusedOutcome(r, failureText(list, "saved"));
    }
    return Outcome::done(*change.id);
}

template <class Change>
Outcome update(BookWriter& w, CodeList list, const QString& id, const Change& change)
{
    if (auto refused = check(change))
        return *refused;
    try {
        // As in heads::edit, an id that matches no row gives Gone.
        if (!w.update(id, change))
            return Outcome::refused(Outcome::Status::Gone,
                                    QStringLiteral("Nothing was updated: this %1 no longer exists.")
                                        .arg(QLatin1String(texts(list).table.noun)));
    } catch (const Refused& r) {
        return refusedOutcome(r, failureText(list, "saved"));
    }
    return Outcome::done(id);
}

} // namespace

QFuture<Outcome> add(Books& books, CodeList list, QString code, QString name, Source source)
{
    // The id is made once, outside the lambda, and captured by value.
    const QString id = newId();
    return books.apply(operation(list, "added"), std::move(source), [=](BookWriter& w) {
        // The regions companion takes the name before the code; the relationships one takes the
        // code before the name.
        if (list == CodeList::Regions)
            return insert(w, list, RegionsCompanion::insert(id, name, code), code);
        return insert(w, list, RelationshipsCompanion::insert(id, code, name), code);
    });
}

QFuture<Outcome> rename(Books& books, CodeList list, QString id, QString name, Source source)
{
    return books.apply(operation(list, "renamed"), std::move(source), [=](BookWriter& w) {
        // Rename sets only the name field; the code is left untouched.
        if (list == CodeList::Regions)
            return update(w, list, id, RegionsCompanion{.regionName = name});
        return update(w, list, id, RelationshipsCompanion{.relation = name});
    });
}

QFuture<Outcome> remove(Books& books, CodeList list, QString id, Source source)
{
    return books.apply(operation(list, "deleted"), std::move(source), [=](BookWriter& w) {
        try {
            // texts(list).table picks the table to delete from, and an InUse refusal gets that
            // list's own sentence.
            w.remove(texts(list).table, id);
        } catch (const Refused& r) {
            return refusedDelete(r, texts(list).inUse, failureText(list, "deleted"));
        }
        return Outcome::done(id);
    });
}

} // namespace codes

} // namespace books
