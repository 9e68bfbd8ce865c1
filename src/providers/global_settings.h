#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The organisation-wide display record: name, date pattern, currency, digit grouping, whether
// amounts show paise, and the accounting period. Immutable; change it with copyWith. Formatting
// never throws: each operation has a plain fallback.
struct GlobalSettings {
    QString orgName;
    QString dateFormat;     // LDML pattern, United States English names
    QString currencySymbol; // used exactly as stored
    QString thousandsSep;   // "indian" → en_IN grouping, anything else → en_US
    QDateTime periodStart;  // local midnight
    QDateTime periodEnd;    // local midnight of the last day
    // Amounts with two decimals ("6,250.50"), so screens and reports match a bank passbook;
    // whole units otherwise.
    bool showPaise = false;

    struct Changes {
        std::optional<QString> orgName;
        std::optional<QString> dateFormat;
        std::optional<QString> currencySymbol;
        std::optional<QString> thousandsSep;
        std::optional<QDateTime> periodStart;
        std::optional<QDateTime> periodEnd;
        std::optional<bool> showPaise;
    };

    // Defaults, with the financial year (1 April – 31 March) that contains today's date.
    static GlobalSettings defaultSettings();
    GlobalSettings copyWith(const Changes& changes) const;

    // Rounded to whole units, or to paise when showPaise (ties away from zero), grouped, no
    // symbol: "12,34,567", "-800", "6,250.50".
    QString formatAmount(double amount) const;
    // The symbol immediately before the number, "-" before everything: "₹12,34,567", "-₹1,235".
    QString formatCurrency(double amount) const;
    // An ISO-8601 date or date-time in dateFormat; the text itself when it is no date.
    QString formatDate(const QString& text) const;
    // In dateFormat; "yyyy-MM-dd" when the pattern cannot be applied.
    QString formatDateTime(const QDateTime& dateTime) const;
    // Whether a voucher date lies in the period, both ends included; text that is no date is.
    bool isWithinPeriod(const QString& text) const;

    // The period's ends as the "yyyy-MM-dd" texts the ledger's date filter compares.
    QString periodStartText() const { return periodStart.date().toString(QStringLiteral("yyyy-MM-dd")); }
    QString periodEndText() const { return periodEnd.date().toString(QStringLiteral("yyyy-MM-dd")); }

    bool operator==(const GlobalSettings&) const = default;
};

// ISO-8601 local date-time with milliseconds and no zone: 2025-04-01T00:00:00.000.
QString isoDateTimeText(const QDateTime& dateTime);
// Parses an ISO-8601 date ("2025-04-01", local midnight) or date-time (local, or UTC when the text
// names a zone); invalid when it is neither.
QDateTime parseIsoDateTime(const QString& text);
