// The transactions browser's two searches over a loaded period, kept apart from the table that
// shows their result.
#include "services/transactions_search.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <exception>
#include <string_view>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool isAscii(std::string_view bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Appends the text lower-cased as QString::toLower does, in UTF-8; plain ASCII (nearly every
// ledger text) takes a direct path. Other bytes go through QString, as the table shows them.
void appendLower(std::string& out, std::string_view bytes)
{
    if (!isAscii(bytes)) {
        out += QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toLower().toStdString();
        return;
    }
    for (char c : bytes)
        out.push_back(c >= 'A' && c <= 'Z' ? char(c + 32) : c);
}

std::string lowered(const QString& text)
{
    return text.toLower().toStdString();
}

// The text in UTF-8 as QString would give it back (bytes that are not UTF-8 become U+FFFD).
std::string normalized(std::string_view bytes)
{
    if (isAscii(bytes))
        return std::string(bytes);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toStdString();
}

// The first place in [p, end) where `needle` (two bytes or more) begins, or null. Compares the
// needle's first and last bytes at sixteen places at once and checks the rest only where both
// fit; common letters thus cost no more than rare ones.
const char* findFrom(const char* p, const char* end, std::string_view needle)
{
    const size_t n = needle.size();
    if (size_t(end - p) < n)
        return nullptr;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i last = _mm_set1_epi8(needle.back());
    for (; size_t(end - p) >= n - 1 + 16; p += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 1));
        unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            if (std::memcmp(p + bit + 1, needle.data() + 1, n - 2) == 0)
                return p + bit;
            mask &= mask - 1;
        }
    }
#endif
    return static_cast<const char*>(memmem(p, size_t(end - p), needle.data(), n));
}

// The rows (in order) whose slice of `buffer` contains `needle`; `needle` holds no separator.
// A hit ends the scan of its row: the search resumes at the next row's start.
std::vector<int> rowsContaining(const std::string& buffer, const std::vector<qsizetype>& starts,
                                const std::string& needle)
{
    std::vector<int> rows;
    const char* const begin = buffer.data();
    const char* const end = begin + buffer.size();
    const char* pos = begin;
    int row = 0;
    const int rowCount = int(starts.size()) - 1;
    while (pos < end) {
        const void* found = needle.size() == 1 ? std::memchr(pos, needle.front(), size_t(end - pos))
                                               : findFrom(pos, end, needle);
        if (!found)
            break;
        const qsizetype at = static_cast<const char*>(found) - begin;
        while (row + 1 < rowCount && starts[size_t(row) + 1] <= at)
            ++row;
        rows.push_back(row);
        pos = begin + starts[size_t(row) + 1];
    }
    return rows;
}

// Which of `texts` hold `needle`.
std::vector<char> textsHolding(const std::vector<std::string>& texts, const std::string& needle)
{
    std::vector<char> hit(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        hit[i] = texts[i].find(needle) != std::string::npos;
    return hit;
}

bool anyOf(const std::vector<char>& flags)
{
    return std::find(flags.begin(), flags.end(), 1) != flags.end();
}

// The search texts of rows [from, to), with offsets relative to the part's own buffer.
struct SearchTexts {
    std::string text;
    std::vector<qsizetype> textStart;
};

// The bytes rows [from, to) take in the search buffer (exact for ASCII texts).
size_t searchBytes(const PeriodLedger& ledger, const std::vector<std::string>& donorParts,
                   size_t from, size_t to)
{
    size_t bytes = 0;
    for (size_t i = from; i < to; ++i) {
        const qint32 d = ledger.donorIndex(i);
        bytes += ledger.descriptionBytes(i).size() + ledger.voucherNoBytes(i).size() + 3 +
                 (d < 0 ? 0 : donorParts[size_t(d)].size());
    }
    return bytes;
}

void buildSearchTexts(const PeriodLedger& ledger, const std::vector<std::string>& donorParts,
                      size_t from, size_t to, std::string& text, std::vector<qsizetype>& textStart)
{
    for (size_t i = from; i < to; ++i) {
        textStart.push_back(qsizetype(text.size()));
        const std::string_view desc = ledger.descriptionBytes(i);
        appendLower(text, desc);
        // The computed description goes on with the donor's part after a blank.
        if (const qint32 d = ledger.donorIndex(i); d >= 0) {
            if (!desc.empty())
                text.push_back(' ');
            text += donorParts[size_t(d)];
        }
        text.push_back(TransactionsBrowserData::kSeparator);
        appendLower(text, ledger.voucherNoBytes(i));
        text.push_back(TransactionsBrowserData::kSeparator);
    }
}

// The search texts of every row, a large period in two halves built side by side, which
// shortens the wait for the list on a machine with a second core. The first half is written in
// place and the second appended to it, so the buffer is never held twice.
void buildAllSearchTexts(TransactionsBrowserData& data)
{
    const PeriodLedger& ledger = *data.rows;
    std::vector<std::string> donorParts;
    donorParts.reserve(ledger.donors.size());
    for (size_t d = 0; d < ledger.donors.size(); ++d)
        donorParts.push_back(lowered(ledger.donorPart(qint32(d))));
    const size_t rows = ledger.size();
    const size_t half = rows > 20000 ? rows / 2 : rows;
    data.text.reserve(searchBytes(ledger, donorParts, 0, rows));
    data.textStart.reserve(rows + 1);
    SearchTexts second;
    std::thread helper;
    std::exception_ptr helperFailure;
    if (half < rows) {
        helper = std::thread([&] {
            try {
                second.text.reserve(searchBytes(ledger, donorParts, half, rows));
                second.textStart.reserve(rows - half);
                buildSearchTexts(ledger, donorParts, half, rows, second.text, second.textStart);
            } catch (...) {
                helperFailure = std::current_exception();
            }
        });
    }
    try {
        buildSearchTexts(ledger, donorParts, 0, half, data.text, data.textStart);
    } catch (...) {
        if (helper.joinable())
            helper.join();
        throw;
    }
    if (helper.joinable())
        helper.join();
    if (helperFailure)
        std::rethrow_exception(helperFailure);
    const qsizetype base = qsizetype(data.text.size());
    for (qsizetype s : second.textStart)
        data.textStart.push_back(base + s);
    data.text += second.text;
    data.textStart.push_back(qsizetype(data.text.size()));
}

// Row i passes the date search when its date text holds the query.
bool dateHolds(const TransactionsBrowserData& data, const std::vector<char>& dateHit, size_t row)
{
    return dateHit[data.rowDate[row]];
}

// The amount a text search may mean: the query without its grouping commas, when what is left
// could be part of a number; empty otherwise.
std::string amountNeedle(const QString& query)
{
    QString digits = query;
    digits.remove(QLatin1Char(','));
    static const QRegularExpression number(QStringLiteral("^-?[0-9]*\\.?[0-9]*$"));
    if (digits.isEmpty() || !number.match(digits).hasMatch() ||
        !digits.contains(QRegularExpression(QStringLiteral("[0-9]"))))
        return {};
    return digits.toStdString();
}

// The distinct dates whose stored text or shown text holds the query.
std::vector<char> datesHolding(const TransactionsBrowserData& data, const std::string& query)
{
    std::vector<char> hit = textsHolding(data.dateTexts, query);
    const std::vector<char> shown = textsHolding(data.shownDateTexts, query);
    for (size_t i = 0; i < hit.size(); ++i)
        hit[i] = hit[i] || shown[i];
    return hit;
}

// The rows of either sorted list, in order, each once.
std::vector<int> unionOf(const std::vector<int>& a, const std::vector<int>& b)
{
    std::vector<int> out;
    out.reserve(a.size() + b.size());
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

} // namespace

std::string searchableAmount(double amount)
{
    if (!std::isfinite(amount))
        return {};
    const double paise = std::round(amount * 100);
    const bool whole = std::fmod(paise, 100.0) == 0;
    return QString::number(whole ? paise / 100 + 0.0 : paise / 100, 'f', whole ? 0 : 2)
        .toStdString();
}

std::shared_ptr<const TransactionsBrowserData>
makeTransactionsBrowserData(PeriodLedger ledger, const GlobalSettings& settings)
{
    return makeTransactionsBrowserData(std::make_shared<const PeriodLedger>(std::move(ledger)),
                                       settings);
}

std::shared_ptr<const TransactionsBrowserData>
makeTransactionsBrowserData(std::shared_ptr<const PeriodLedger> ledger,
                            const GlobalSettings& settings)
{
    auto data = std::make_shared<TransactionsBrowserData>();
    data->rows = std::move(ledger);
    const PeriodLedger& l = *data->rows;
    buildAllSearchTexts(*data);
    for (const AccountHead& h : l.heads)
        data->headNames.push_back(lowered(h.headName));
    data->headNames.push_back(lowered(placeholderHead().headName));
    for (uint32_t d = 0; d < uint32_t(l.dateCount()); ++d) {
        data->dateTexts.push_back(normalized(l.dateText(d)));
        const QString stored = QString::fromStdString(data->dateTexts.back());
        data->shownDates.push_back(settings.formatDate(stored));
        data->shownDateTexts.push_back(lowered(data->shownDates.back()));
    }
    const qint32 gone = qint32(l.heads.size());
    data->rowHead.resize(l.size());
    data->rowDate.resize(l.size());
    data->amountStart.reserve(l.size() + 1);
    data->amountText.reserve(l.size() * 8);
    for (size_t i = 0; i < l.size(); ++i) {
        const qint32 h = l.headIndex(i);
        data->rowHead[i] = h < 0 ? gone : h;
        data->rowDate[i] = l.dateIndex(i);
        data->amountStart.push_back(qsizetype(data->amountText.size()));
        data->amountText += searchableAmount(l.amount(i));
        data->amountText.push_back(TransactionsBrowserData::kSeparator);
    }
    data->amountStart.push_back(qsizetype(data->amountText.size()));
    return data;
}

std::vector<int> filterTransactions(const TransactionsBrowserData& data, const QString& text,
                                    const QString& date)
{
    const QString query = text.toLower();
    const QString dateQuery = date.toLower();
    const PeriodLedger& ledger = *data.rows;
    const int rowCount = int(ledger.size());
    const QChar separator{char16_t(TransactionsBrowserData::kSeparator)};
    std::vector<int> shown;
    if (query.contains(separator) || dateQuery.contains(separator)) {
        // Pasted text could hold a NUL and match across fields of the buffer; test field by field.
        // A NUL is in no amount and no date.
        for (int i = 0; i < rowCount; ++i) {
            const size_t r = size_t(i);
            const bool textHit = query.isEmpty() ||
                                 ledger.computedDescription(r).toLower().contains(query) ||
                                 ledger.voucherNo(r).toLower().contains(query) ||
                                 ledger.head(r).headName.toLower().contains(query);
            if (textHit && (dateQuery.isEmpty() || ledger.date(r).contains(dateQuery)))
                shown.push_back(i);
        }
        return shown;
    }
    const std::vector<char> dateHit = dateQuery.isEmpty()
                                          ? std::vector<char>()
                                          : datesHolding(data, dateQuery.toStdString());
    if (!dateQuery.isEmpty() && !anyOf(dateHit))
        return shown;
    if (query.isEmpty()) {
        shown.reserve(size_t(rowCount));
        for (int i = 0; i < rowCount; ++i)
            if (dateQuery.isEmpty() || dateHolds(data, dateHit, size_t(i)))
                shown.push_back(i);
        return shown;
    }
    const std::string needle = query.toStdString();
    std::vector<int> byText = rowsContaining(data.text, data.textStart, needle);
    if (const std::string amount = amountNeedle(query); !amount.empty())
        byText = unionOf(byText, rowsContaining(data.amountText, data.amountStart, amount));
    // Rows whose head's name holds the query pass as well, in their place.
    const std::vector<char> headHit = textsHolding(data.headNames, needle);
    if (anyOf(headHit)) {
        std::vector<int> merged;
        merged.reserve(byText.size());
        size_t next = 0;
        for (int i = 0; i < rowCount; ++i) {
            const bool inText = next < byText.size() && byText[next] == i;
            next += inText;
            if (inText || headHit[size_t(data.rowHead[size_t(i)])])
                merged.push_back(i);
        }
        byText = std::move(merged);
    }
    if (dateQuery.isEmpty())
        return byText;
    for (int i : byText)
        if (dateHolds(data, dateHit, size_t(i)))
            shown.push_back(i);
    return shown;
}
