#pragma once

#include "books/books.h"

#include <QFuture>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>

class Sql;

namespace books {

// What a receipt and a donation statement print about the organisation, kept in the books
// (book_settings) so it travels with the workbook and the copies. The name stays a display
// setting of the computer.
struct OrganisationParticulars {
    QString address;      // several lines
    QString registration; // at most three lines
    QString taxId;
    QString phone;
    QString email;
    QString signatory;
    QString designation;
    QString note;          // printed under every receipt
    QString currencyMajor; // "Rupees"
    QString currencyMinor; // "Paise"

    bool operator==(const OrganisationParticulars&) const = default;
};

namespace organisation {

// One particular: its key in book_settings, its field, how it is named in messages and on the
// settings page, the most characters it takes, and the most lines (1: no line breaks).
struct Particular {
    const char* key;
    QString OrganisationParticulars::*field;
    const char* label;
    int limit;
    int maxLines;

    bool multiLine() const { return maxLines != 1; }
};

inline constexpr const char* kAddress = "org.address";
inline constexpr const char* kRegistration = "org.registration";
inline constexpr const char* kTaxId = "org.tax_id";
inline constexpr const char* kPhone = "org.phone";
inline constexpr const char* kEmail = "org.email";
inline constexpr const char* kSignatory = "receipt.signatory";
inline constexpr const char* kDesignation = "receipt.designation";
inline constexpr const char* kNote = "receipt.note";
inline constexpr const char* kCurrencyMajor = "currency.major";
inline constexpr const char* kCurrencyMinor = "currency.minor";

// Every particular, in the order the settings list and the page show them.
std::span<const Particular> particulars();
const Particular* particular(QStringView key);
// "org.address, org.registration, …" for the message about an unknown key.
QString keyList();

// The currency's names in words for `symbol` (₹ Rupees/Paise, $ Dollars/Cents, € Euros/Cents,
// £ Pounds/Pence); empty names for a symbol we do not know.
std::pair<QString, QString> defaultCurrencyNames(const QString& symbol);

// The stored particulars; a currency name not stored comes from `currencySymbol`.
OrganisationParticulars read(Sql& sql, const QString& currencySymbol);
QFuture<OrganisationParticulars> readFrom(Books& books, const QString& currencySymbol);

// The value `value` would be stored as (surrounding blanks dropped, line breaks as "\n"), or the
// sentence that says why `particular` cannot take it.
struct Checked {
    QString value;
    QString problem; // empty: accepted
};
Checked check(const Particular& particular, const QString& value);

// Sets one particular (an empty value removes it, so a currency name returns to its default);
// logged "Organisation particulars changed". An unknown key is refused naming the keys.
QFuture<Outcome> set(Books& books, QString key, QString value, Source source);
// Saves every particular at once, refused as a whole when any is wrong.
QFuture<Outcome> save(Books& books, OrganisationParticulars particulars, Source source);

// How a voucher can be paid, in the order the entry form offers them.
const QStringList& modes();

} // namespace organisation
} // namespace books
