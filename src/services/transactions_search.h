#pragma once

#include "providers/global_settings.h"
#include "services/period_ledger.h"

#include <QString>
#include <memory>
#include <string>
#include <vector>

// The period's vouchers as the transactions browser holds them: the loaded ledger plus the
// lower-cased texts the searches look in, made once per load (off the UI thread). The texts of all
// rows sit in one buffer, so a keystroke is one linear scan of memory rather than a call per row;
// head names and dates repeat, so they are searched once each and mapped to rows by index.
struct TransactionsBrowserData {
    std::shared_ptr<const PeriodLedger> rows; // newest first; shared with the home screen

    // Row i's computed description and voucher number, lower-cased, in UTF-8, each followed by
    // kSeparator, at textStart[i] .. textStart[i + 1]. A query without the separator can only
    // match inside one field. (A valid UTF-8 needle matches valid UTF-8 text exactly where the
    // UTF-16 texts match, and bytes halve the memory a keystroke scans.)
    std::string text;
    std::vector<qsizetype> textStart; // one more entry than rows
    // Each head's name lower-cased in UTF-8, the placeholder's last; row i's head among them.
    std::vector<std::string> headNames;
    std::vector<qint32> rowHead;
    // The ledger's distinct date texts in UTF-8; row i's date among them. Beside each, the date
    // in the organisation's format as the list shows it, and lower-cased for the date search.
    std::vector<std::string> dateTexts;
    std::vector<QString> shownDates;
    std::vector<std::string> shownDateTexts;
    std::vector<uint32_t> rowDate;
    // Row i's amount as plain digits ("12000", "6250.50", "-500"), each followed by kSeparator, at
    // amountStart[i] .. amountStart[i + 1]: the text search finds a voucher by its amount.
    std::string amountText;
    std::vector<qsizetype> amountStart; // one more entry than rows

    static constexpr char kSeparator = '\0';
};

// Builds the browser data from a loaded ledger (cheap to call on the database worker); dates are
// shown in the date format of `settings`.
std::shared_ptr<const TransactionsBrowserData>
makeTransactionsBrowserData(std::shared_ptr<const PeriodLedger> ledger,
                            const GlobalSettings& settings = GlobalSettings::defaultSettings());
std::shared_ptr<const TransactionsBrowserData>
makeTransactionsBrowserData(PeriodLedger ledger,
                            const GlobalSettings& settings = GlobalSettings::defaultSettings());

// The indexes of the rows that pass both searches, in order. Both texts are lower-cased and not
// trimmed; an empty text lets every row through. The text search looks in the computed
// description, the voucher number, the head's name and the amount (typed with or without
// grouping: "12,000" finds 12000); the date search in the stored date text ("2026-06") and in the
// date as shown ("06/2026").
std::vector<int> filterTransactions(const TransactionsBrowserData& data, const QString& text,
                                    const QString& date);

// An amount as the text search reads it: plain digits, two decimals when it has paise.
std::string searchableAmount(double amount);
