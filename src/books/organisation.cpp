/*
 * Keeps the organisation's particulars as rows of book_settings, one per key. The kParticulars
 * table ties each key to its field in OrganisationParticulars, its label and its length and line
 * limits, and read, check, set and save all walk it. Values pass through check before they are
 * stored. An empty value is stored as null, so reading falls back, for the currency names, to
 * defaults taken from the currency symbol. set changes one key and save changes all of them, both
 * inside Books::apply under the same operation name.
 */
#include "books/organisation.h"

#include "database/field_limits.h"
#include "database/sql.h"

#include <QHash>

namespace books::organisation {

namespace {

using P = OrganisationParticulars;

// Columns: key, member pointer, label, character limit and most lines. maxLines 0 allows line
// breaks with no line count, 1 allows a single line, and registration takes up to three.
const Particular kParticulars[] = {
    {kAddress, &P::address, "Address", 500, 0},
    {kRegistration, &P::registration, "Registration", 300, 3},
    {kTaxId, &P::taxId, "Tax ID (PAN)", FieldLimits::kMaxTextCode, 1},
    {kPhone, &P::phone, "Phone", FieldLimits::kMaxShortText, 1},
    {kEmail, &P::email, "E-mail", FieldLimits::kMaxName, 1},
    {kSignatory, &P::signatory, "Signatory", FieldLimits::kMaxName, 1},
    {kDesignation, &P::designation, "Designation", FieldLimits::kMaxName, 1},
    {kNote, &P::note, "Receipt note", 1000, 0},
    {kCurrencyMajor, &P::currencyMajor, "Currency (major unit)", 40, 1},
    {kCurrencyMinor, &P::currencyMinor, "Currency (minor unit)", 40, 1},
};

const QString kOperation = QStringLiteral("Organisation particulars changed");

bool isControl(QChar c)
{
    // Codes below 0x20 and DEL count as control characters, so a tab is refused too.
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

} // namespace

std::span<const Particular> particulars()
{
    return kParticulars;
}

const Particular* particular(QStringView key)
{
    for (const Particular& p : kParticulars) {
        // A linear search over the ten entries; an unknown key gives nullptr.
        if (key == QLatin1StringView(p.key))
            return &p;
    }
    return nullptr;
}

QString keyList()
{
    QStringList keys;
    for (const Particular& p : kParticulars)
        keys << QLatin1String(p.key);
    return keys.join(QStringLiteral(", "));
}

std::pair<QString, QString> defaultCurrencyNames(const QString& symbol)
{
    const QString s = symbol.trimmed();
    // The symbol is trimmed first, so " Rs. " matches; otherwise the match is exact, and "rs" gets
    // no names.
    if (s == u"₹" || s == u"Rs" || s == u"Rs.")
        return {QStringLiteral("Rupees"), QStringLiteral("Paise")};
    if (s == u"$")
        return {QStringLiteral("Dollars"), QStringLiteral("Cents")};
    if (s == u"€")
        return {QStringLiteral("Euros"), QStringLiteral("Cents")};
    if (s == u"£")
        return {QStringLiteral("Pounds"), QStringLiteral("Pence")};
    return {};
}

OrganisationParticulars read(Sql& sql, const QString& currencySymbol)
{
    QHash<QString, QString> stored;
    // Rows with a null value are skipped, so a removed particular reads as empty.
    sql.forEachRow(QStringLiteral("SELECT id, value FROM book_settings WHERE value IS NOT NULL"),
                   {}, [&](const SqlRow& r) { stored.insert(r.text(0), r.text(1)); });
    OrganisationParticulars out;
    // A key missing from the settings yields an empty QString through QHash::value.
    for (const Particular& p : kParticulars)
        out.*p.field = stored.value(QLatin1String(p.key));
    const auto [major, minor] = defaultCurrencyNames(currencySymbol);
    // Each currency name falls back on its own. A stored major name with no minor name gets only
    // the minor default, and an unknown symbol leaves both empty.
    if (out.currencyMajor.isEmpty())
        out.currencyMajor = major;
    if (out.currencyMinor.isEmpty())
        out.currencyMinor = minor;
    return out;
}

QFuture<OrganisationParticulars> readFrom(Books& books, const QString& currencySymbol)
{
    return books.read([currencySymbol](Sql& sql) { return read(sql, currencySymbol); });
}

Checked check(const Particular& p, const QString& value)
{
    QString text = value;
    // CRLF becomes LF before any lone CR is replaced, so "a\r\nb" turns into "a\nb", not "a\n\nb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Trimming after normalising also drops leading and trailing line breaks.
    text = text.trimmed();
    const QString label = QLatin1String(p.label);
    for (QChar c : text) {
        // Line breaks pass only for multi-line particulars. For a one-line particular the newline
        // reaches isControl and gets the "must be one line" message instead of a code.
        if (c == u'\n' && p.multiLine())
            continue;
        if (isControl(c)) {
            return {{},
                    c == u'\n' ? QStringLiteral("%1 must be one line.").arg(label)
                               : QStringLiteral("%1 contains a control character (code %2).")
                                     .arg(label)
                                     .arg(c.unicode())};
        }
    }
    if (FieldLimits::workbookLength(text) > p.limit)
        return {{}, QStringLiteral("%1 is longer than %2 characters.").arg(label).arg(p.limit)};
    // Lines are counted as breaks plus one: registration "a\nb\nc\nd" has 4 lines and is refused
    // against maxLines 3. maxLines 0 never reaches this test.
    if (p.maxLines > 1 && text.count(QLatin1Char('\n')) + 1 > p.maxLines)
        return {{}, QStringLiteral("%1 has more than %2 lines.").arg(label).arg(p.maxLines)};
    return {text, {}};
}

namespace {

void store(BookWriter& w, const Particular& p, const QString& value)
{
    // An empty value is written as null, which read skips, so the particular is removed.
    w.setBookSetting(QLatin1String(p.key),
                     value.isEmpty() ? std::nullopt : std::optional<QString>(value));
}

} // namespace

QFuture<Outcome> set(Books& books, QString key, QString value, Source source)
{
    // The key is looked up inside the operation, so an unknown key still comes back as an Invalid
    // outcome that lists keyList().
    return books.apply(kOperation, std::move(source), [key, value](BookWriter& w) {
        const Particular* p = particular(key);
        if (!p)
            return Outcome::refused(Outcome::Status::Invalid,
                                    QStringLiteral("Unknown setting \"%1\". The settings are: %2.")
                                        .arg(key, keyList()));
        const Checked checked = check(*p, value);
        if (!checked.problem.isEmpty())
            return Outcome::refused(Outcome::Status::Invalid, checked.problem);
        store(w, *p, checked.value);
        return Outcome::done(key);
    });
}

QFuture<Outcome> save(Books& books, OrganisationParticulars particulars, Source source)
{
    return books.apply(kOperation, std::move(source), [particulars](BookWriter& w) {
        QStringList problems;
        std::vector<std::pair<const Particular*, QString>> values;
        for (const Particular& p : kParticulars) {
            // Every particular is checked even after one fails, so the refusal gives every
            // problem, joined by spaces.
            const Checked checked = check(p, particulars.*p.field);
            if (!checked.problem.isEmpty())
                problems << checked.problem;
            values.emplace_back(&p, checked.value);
        }
        if (!problems.isEmpty())
            return Outcome::refused(Outcome::Status::Invalid, problems.join(QLatin1Char(' ')));
        // Writing starts only once all checks have passed, so a refused save stores none of the
        // values.
        for (const auto& [p, value] : values)
            store(w, *p, value);
        return Outcome::done();
    });
}

const QStringList& modes()
{
    // Built once, on first call, and returned by reference.
    static const QStringList list = {QStringLiteral("Cash"),          QStringLiteral("Cheque"),
                                     QStringLiteral("Bank Transfer"), QStringLiteral("UPI"),
                                     QStringLiteral("Card"),          QStringLiteral("In Kind"),
                                     QStringLiteral("Other")};
    return list;
}

} // namespace books::organisation
