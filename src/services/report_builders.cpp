// What each report reads, and the road from the rows to its finished document.
#include "services/report_builders.h"

#include "books/organisation.h"
#include "database/app_database.h"
#include "database/edit_log.h"
#include "database/sql.h"
#include "services/monthly_overview.h"
#include "services/hand_over.h"
#include "services/report_figures.h"
#include "services/receipt_report.h"
#include "services/report_service.h"

#include <QCoroFuture>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTemporaryFile>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <limits>
#include <stdexcept>
#include <deque>
#include <future>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

namespace report_builders {

namespace {

using Db = std::shared_ptr<AppDatabase>;

// Runs fn on the thread pool; the future carries its result or its exception unchanged.
template <class F> auto offThread(F fn) -> QFuture<std::invoke_result_t<F>>
{
    using R = std::invoke_result_t<F>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    auto shared = std::make_shared<F>(std::move(fn));
    QThreadPool::globalInstance()->start([promise, shared] {
        try {
            promise->addResult((*shared)());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

const QString kIncome = QStringLiteral("Income");
const QString kExpense = QStringLiteral("Expense");

// What the painting needs of the job. The database stays behind: the last reference to it must
// not go on a pool thread.
struct Paper {
    const ReportDefinition* definition;
    ReportRequest request;
    GlobalSettings settings;
};

Paper paperOf(const ReportJob& job)
{
    return {job.definition, job.request, job.settings};
}

// Paints the document on the paper its definition names, under the report's file name.
BuiltReport finished(PdfDocument doc, const Paper& paper)
{
    doc.format.landscape = paper.definition->orientation == PageOrientation::Landscape;
    return BuiltReport{
        renderPdf(std::move(doc))
            .named(ReportService::reportName(paper.request) + QStringLiteral(".pdf")),
        {}};
}

QString periodWhere()
{
    return ReportService::periodCondition();
}

// One copy of each text that many vouchers repeat (head and donor ids, dates), shared by all the
// rows that hold it.
class SharedTexts {
public:
    const QString& get(std::string_view utf8)
    {
        if (const auto it = m_texts.find(utf8); it != m_texts.end())
            return it->second;
        const std::string& key = m_keys.emplace_back(utf8);
        return m_texts
            .emplace(std::string_view(key), QString::fromUtf8(key.data(), qsizetype(key.size())))
            .first->second;
    }

private:
    std::deque<std::string> m_keys; // the map's keys point into these
    std::unordered_map<std::string_view, QString> m_texts;
};

[[noreturn]] void unexpectedNull(const SqlRow& r, int i)
{
    throw DatabaseError(
        QStringLiteral("Unexpected NULL in column %1").arg(QString::fromUtf8(r.name(i))));
}

// The vouchers of "SELECT ... FROM transactions <tail>" as the reports use them: without what no
// report prints (the voucher's own id and its remarks), the repeated texts shared. A long ledger
// then costs a few hundred bytes a voucher.
QString voucherQuery(const QString& tail)
{
    return QStringLiteral("SELECT head_id, amount, transaction_date, voucher_no, member_id, "
                          "description, pre_digitization_ref FROM transactions ") +
           tail;
}

// The period's vouchers in the order each report prints them.
QString byDate()
{
    return periodWhere() + QStringLiteral(" ORDER BY transaction_date ASC, rowid ASC");
}
QString byManualLedger()
{
    return periodWhere() + QStringLiteral(" AND pre_digitization_ref IS NOT NULL "
                                          "ORDER BY pre_digitization_ref ASC, rowid ASC");
}
// The vouchers of one category's heads as its ledger prints them: head by head in name order
// (heads of one name in entry order), each head's by date, then voucher number.
QString ledgerVouchers()
{
    return QStringLiteral(
        "SELECT t.head_id, t.amount, t.transaction_date, t.voucher_no, t.member_id, "
        "t.description, t.pre_digitization_ref FROM transactions AS t JOIN account_heads AS h "
        "ON h.id = t.head_id WHERE t.transaction_date >= ? AND t.transaction_date <= ? AND "
        "h.category = ? ORDER BY h.head_name, h.rowid, t.transaction_date, t.voucher_no, "
        "t.rowid");
}
QString ofHeadByDate()
{
    return periodWhere() +
           QStringLiteral(" AND head_id = ? ORDER BY transaction_date ASC, rowid ASC");
}

// The sums of the reports that print no voucher, by SQL aggregates. Each group's vouchers are
// added in entry order, as the reports once added them one by one: the inner ORDER BY puts them
// so (it also keeps SQLite from flattening the subquery), and the grouping keeps that order
// within a group. The figures come out the same to the last bit.
QString sumByHeadQuery()
{
    return QStringLiteral("SELECT head_id, total(amount) FROM (SELECT head_id, amount, rowid AS r "
                          "FROM transactions ") +
           periodWhere() + QStringLiteral(" ORDER BY head_id, r) GROUP BY head_id");
}

QString sumByMonthQuery()
{
    return QStringLiteral(
        "SELECT month, income, total(amount) FROM (SELECT substr(t.transaction_date, 1, 7) "
        "AS month, (h.category IS NULL OR h.category = 'Income') AS income, t.amount AS "
        "amount, t.rowid AS r FROM transactions AS t LEFT JOIN account_heads AS h ON h.id "
        "= t.head_id WHERE t.transaction_date >= ? AND t.transaction_date <= ? ORDER BY "
        "month, income, r) GROUP BY month, income");
}

// Vouchers of donors with a region: the region's code, the head and the voucher's place.
QString regionVouchers()
{
    return QStringLiteral("SELECT d.region_code AS code, t.head_id AS head, t.amount AS amount, "
                          "t.rowid AS r FROM transactions AS t JOIN donors AS d ON d.id = "
                          "t.member_id WHERE t.transaction_date >= ? AND t.transaction_date <= ? "
                          "AND t.member_id IS NOT NULL AND d.region_code IS NOT NULL");
}

QString sumByRegionQuery()
{
    return QStringLiteral("SELECT code, total(amount) FROM (") + regionVouchers() +
           QStringLiteral(" ORDER BY code, r) GROUP BY code");
}

QString sumByRegionAndHeadQuery()
{
    return QStringLiteral("SELECT code, head, min(r), total(amount) FROM (") + regionVouchers() +
           QStringLiteral(" ORDER BY code, head, r) GROUP BY code, head");
}

// Calls fn with each voucher of a query that selects the columns of voucherQuery(), one at a
// time.
template <class F>
void forEachVoucher(Sql& sql, const QString& query, const std::vector<SqlValue>& args, F&& fn)
{
    SharedTexts shared;
    sql.forEachRow(query, args, [&](const SqlRow& r) {
        for (int i : {0, 1, 2, 3})
            if (r.isNull(i))
                unexpectedNull(r, i);
        Transaction v;
        v.headId = shared.get(r.utf8(0));
        v.amount = r.real(1);
        v.transactionDate = shared.get(r.utf8(2));
        v.voucherNo = r.text(3);
        if (!r.isNull(4))
            v.memberId = shared.get(r.utf8(4));
        if (!r.isNull(5))
            v.description = r.text(5);
        if (!r.isNull(6))
            v.preDigitizationRef = r.integer(6);
        fn(std::move(v));
    });
}

// Calls fn with each voucher of the query holding only what decides the cash book's groups,
// order and sums: head, amount, date and paper reference.
template <class F>
void forEachVoucherMeasured(Sql& sql, const QString& tail, const std::vector<SqlValue>& args,
                            F&& fn)
{
    SharedTexts shared;
    sql.forEachRow(QStringLiteral("SELECT head_id, amount, transaction_date, "
                                  "pre_digitization_ref FROM transactions ") +
                       tail,
                   args, [&](const SqlRow& r) {
                       for (int i : {0, 1, 2})
                           if (r.isNull(i))
                               unexpectedNull(r, i);
                       Transaction v;
                       v.headId = shared.get(r.utf8(0));
                       v.amount = r.real(1);
                       v.transactionDate = shared.get(r.utf8(2));
                       if (!r.isNull(3))
                           v.preDigitizationRef = r.integer(3);
                       fn(std::move(v));
                   });
}

// Ends a read transaction on every way out of the scope that began it.
class ReadSnapshot {
public:
    explicit ReadSnapshot(Sql& sql)
        : m_sql(sql)
    {
        m_sql.exec(QStringLiteral("BEGIN"));
    }
    ~ReadSnapshot()
    {
        try {
            m_sql.exec(QStringLiteral("COMMIT"));
        } catch (...) { // a read has nothing to lose; the connection must not stay in it
            try {
                m_sql.exec(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
        }
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    Sql& m_sql;
};

// A report of sums: `read(sql, periodArgs)` gives its rows on the worker, then
// `lay(rows, paper)` makes the document from them on a pool thread.
template <class Read, class Lay> QCoro::Task<BuiltReport> summed(ReportJob job, Read read, Lay lay)
{
    using Rows = std::invoke_result_t<Read, Sql&, const std::vector<SqlValue>&>;
    auto reading =
        job.db->run([read = std::move(read), args = ReportService::periodArgs(job.settings)](
                        Sql& sql) { return read(sql, args); });
    auto got = co_await reading;
    auto rows = std::make_shared<Rows>(std::move(got));
    auto rendering = offThread([rows, lay = std::move(lay), paper = paperOf(job)] {
        return finished(lay(*rows, paper), paper);
    });
    BuiltReport built = co_await rendering;
    co_return built;
}

} // namespace

QCoro::Task<BuiltReport> summary(ReportJob job, bool alphabetical)
{
    struct Rows {
        std::vector<AccountHead> heads;
        HeadTotals totals;
    };
    return summed(
        std::move(job),
        [](Sql& sql, const std::vector<SqlValue>& args) {
            return Rows{sql.select<AccountHead>(), sumByHead(sql, args)};
        },
        [alphabetical](const Rows& rows, const Paper& paper) {
            return summaryDocument(computeSummary(rows.heads, rows.totals, alphabetical),
                                   paper.settings);
        });
}

namespace {

// The vouchers of a report on their way from the worker to the layout: the worker writes them to
// a temporary file in batches as fast as it reads them, and the layout reads each batch back
// when it needs it. The worker is let go when the read ends, not when the last page is painted,
// so a voucher saved meanwhile does not wait for the report; memory holds one batch.
class VoucherSpool {
public:
    VoucherSpool()
        : m_written(std::numeric_limits<size_t>::max())
    {
    }

    // Worker: keeps a voucher; false once the layout has stopped.
    bool push(const Transaction& v)
    {
        if (!m_file) {
            m_file = std::make_unique<QTemporaryFile>(
                QDir::temp().filePath(QStringLiteral("quenvale-report-XXXXXX.vouchers")));
            if (!m_file->open())
                throw std::runtime_error("Cannot write the report's temporary file in " +
                                         QDir::tempPath().toStdString() + ": " +
                                         m_file->errorString().toStdString());
            m_stream = std::make_unique<QDataStream>(&m_out, QIODevice::WriteOnly);
        }
        // Texts as UTF-8: half the file of UTF-16 for the texts vouchers hold.
        *m_stream << v.headId.toUtf8() << v.amount << v.transactionDate.toUtf8()
                  << v.voucherNo.toUtf8() << v.memberId.has_value()
                  << v.memberId.value_or(QString()).toUtf8() << v.description.has_value()
                  << v.description.value_or(QString()).toUtf8() << v.preDigitizationRef.has_value()
                  << v.preDigitizationRef.value_or(0);
        if (++m_pending >= kBatch)
            return flush();
        return !m_stopped;
    }

    // Worker: the read has ended, with or without a failure.
    void finish(std::exception_ptr failure = nullptr)
    {
        if (!failure) {
            try {
                flush();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        m_written.finish(failure);
    }

    // Layout: the next voucher, nothing after the last; rethrows the worker's failure.
    std::optional<Transaction> pop()
    {
        while (m_read >= m_batch) {
            std::optional<Batch> batch = m_written.pop();
            if (!batch)
                return std::nullopt;
            if (!m_in) {
                m_in = std::make_unique<QFile>(batch->file);
                if (!m_in->open(QIODevice::ReadOnly))
                    throw std::runtime_error("Cannot read the report's temporary file: " +
                                             m_in->errorString().toStdString());
            }
            m_bytes = m_in->read(batch->bytes);
            if (m_bytes.size() != batch->bytes)
                throw std::runtime_error("The report's temporary file was cut short.");
            m_reading = std::make_unique<QDataStream>(m_bytes);
            m_batch = batch->count;
            m_read = 0;
        }
        ++m_read;
        QDataStream& in = *m_reading;
        const auto text = [&in] {
            QByteArray utf8;
            in >> utf8;
            return QString::fromUtf8(utf8);
        };
        Transaction v;
        bool has = false;
        qint64 number = 0;
        v.headId = text();
        in >> v.amount;
        v.transactionDate = text();
        v.voucherNo = text();
        in >> has;
        QString member = text();
        if (has)
            v.memberId = std::move(member);
        in >> has;
        QString description = text();
        if (has)
            v.description = std::move(description);
        in >> has >> number;
        if (has)
            v.preDigitizationRef = number;
        return v;
    }

    // Layout: wants no more.
    void abandon()
    {
        m_stopped = true;
        m_written.abandon();
    }

private:
    static constexpr size_t kBatch = 256;
    struct Batch {
        QString file;
        qint64 bytes = 0;
        size_t count = 0;
    };

    bool flush()
    {
        if (m_pending == 0)
            return !m_stopped;
        m_stream.reset();
        if (m_file->write(m_out) != m_out.size() || !m_file->flush())
            throw std::runtime_error("Cannot write the report's temporary file: " +
                                     m_file->errorString().toStdString());
        const bool wanted = m_written.push(Batch{m_file->fileName(), m_out.size(), m_pending});
        m_pending = 0;
        m_out.clear();
        m_stream = std::make_unique<QDataStream>(&m_out, QIODevice::WriteOnly);
        return wanted;
    }

    // Worker side.
    std::unique_ptr<QTemporaryFile> m_file;
    QByteArray m_out;
    std::unique_ptr<QDataStream> m_stream;
    size_t m_pending = 0;
    std::atomic<bool> m_stopped = false;
    // Between the two: each batch written, in order.
    HandOver<Batch> m_written;
    // Layout side.
    std::unique_ptr<QFile> m_in;
    QByteArray m_bytes;
    std::unique_ptr<QDataStream> m_reading;
    size_t m_batch = 0, m_read = 0;
};

// A report laid out from items the worker reads as the pages want them. In one read snapshot on
// the worker, `open(sql)` reads what the layout needs before the first item, then
// `read(sql, start, give)` steps the items and gives each one (give returns false once the layout
// has stopped). `lay(start, items, paper)` makes the report on a pool thread from the items as
// they come through `channel` (push, finish and abandon on the worker's side, pop on the
// layout's). A failure on either side reaches the caller; a layout that ends early lets the
// reader go.
template <class Channel, class Open, class Read, class Lay>
QCoro::Task<BuiltReport> piped(ReportJob job, std::shared_ptr<Channel> channel, Open open,
                               Read read, Lay lay)
{
    using Start = std::invoke_result_t<Open&, Sql&>;
    using StartPtr = std::shared_ptr<const Start>;
    using Item = typename decltype(channel->pop())::value_type;
    auto started = std::make_shared<std::promise<StartPtr>>();
    auto reading = job.db->run([started, channel, open, read](Sql& sql) {
        bool opened = false;
        try {
            ReadSnapshot snapshot(sql);
            auto start = std::make_shared<const Start>(open(sql));
            started->set_value(start);
            opened = true;
            bool wanted = true;
            const auto give = [&](auto&& item) {
                if (wanted)
                    wanted = channel->push(std::forward<decltype(item)>(item));
                return wanted;
            };
            read(sql, *start, give);
            channel->finish();
        } catch (...) {
            if (opened)
                channel->finish(std::current_exception());
            else
                started->set_exception(std::current_exception());
            throw;
        }
    });
    auto rendering = offThread([started, channel, lay, paper = paperOf(job)] {
        // However the layout ends, the reader is let go.
        struct Release {
            Channel& channel;
            ~Release() { channel.abandon(); }
        } release{*channel};
        const StartPtr start = started->get_future().get();
        std::function<std::optional<Item>()> items = [channel] { return channel->pop(); };
        return lay(*start, std::move(items), paper);
    });
    BuiltReport built = co_await rendering;
    co_await reading;
    co_return built;
}

// A report that prints vouchers as the worker reads them, through a spool on disk.
template <class Open, class Read, class Lay>
QCoro::Task<BuiltReport> streamed(ReportJob job, Open open, Read read, Lay lay)
{
    return piped(std::move(job), std::make_shared<VoucherSpool>(), std::move(open), std::move(read),
                 std::move(lay));
}

// A report of items other than vouchers, handed to the layout a few at a time (`ahead`): the
// reader holds the worker until the layout ends.
template <class Item, class Open, class Read, class Lay>
QCoro::Task<BuiltReport> handedOver(ReportJob job, size_t ahead, Open open, Read read, Lay lay)
{
    return piped(std::move(job), std::make_shared<HandOver<Item>>(ahead), std::move(open),
                 std::move(read), std::move(lay));
}

} // namespace

QCoro::Task<BuiltReport> ledger(ReportJob job, bool income)
{
    struct Start {
        std::vector<AccountHead> heads;
        std::shared_ptr<const std::vector<Donor>> donors;
    };
    const QString word = income ? kIncome : kExpense;
    std::vector<SqlValue> args = ReportService::periodArgs(job.settings);
    args.push_back(word);
    return streamed(
        std::move(job),
        [word](Sql& sql) {
            return Start{sql.select<AccountHead>(QStringLiteral("WHERE category = ?"), {word}),
                         std::make_shared<const std::vector<Donor>>(sql.select<Donor>())};
        },
        [args](Sql& sql, const Start&, const auto& give) {
            forEachVoucher(sql, ledgerVouchers(), args, give);
        },
        [word](const Start& start, VoucherStream vouchers, const Paper& paper) {
            return finished(ledgerDocument(word, start.heads, std::move(vouchers), start.donors,
                                           paper.settings),
                            paper);
        });
}

// A cash book of any length in the memory of a few of its days: the worker reads the period
// twice in one snapshot, first for the totals and the largest figure that the first page and
// the column widths need, then group by group as the pages are laid out, a few groups ahead.
QCoro::Task<BuiltReport> cashBook(ReportJob job, bool manual)
{
    struct Start {
        std::vector<AccountHead> heads;
        CashBookTotals totals;
        std::shared_ptr<const std::vector<Donor>> donors;
    };
    const auto args = ReportService::periodArgs(job.settings);
    const QString tail = manual ? byManualLedger() : byDate();
    return streamed(
        std::move(job),
        [args, tail, manual](Sql& sql) {
            std::vector<AccountHead> heads = sql.select<AccountHead>();
            CashBookFlow measure(heads, manual);
            forEachVoucherMeasured(sql, tail, args,
                                   [&measure](Transaction v) { measure.add(std::move(v)); });
            measure.finish();
            return Start{std::move(heads), measure.totals(),
                         std::make_shared<const std::vector<Donor>>(sql.select<Donor>())};
        },
        [args, tail](Sql& sql, const Start&, const auto& give) {
            forEachVoucher(sql, voucherQuery(tail), args, give);
        },
        [manual](const Start& start, VoucherStream vouchers, const Paper& paper) {
            // The vouchers go into their groups as the pages want them.
            auto flow = std::make_shared<CashBookFlow>(start.heads, manual);
            auto ended = std::make_shared<bool>(false);
            CashBookGroups groups = [flow, ended, vouchers]() -> std::optional<CashBookGroup> {
                while (!*ended) {
                    if (std::optional<Transaction> v = vouchers()) {
                        if (auto group = flow->add(std::move(*v)))
                            return group;
                    } else {
                        *ended = true;
                        return flow->finish();
                    }
                }
                return std::nullopt;
            };
            return finished(
                cashBookDocument(start.totals, std::move(groups), start.donors, paper.settings),
                paper);
        });
}

namespace {

// The edit log of a period of any length in the memory of a few entries: its count first, then
// the entries oldest first as the pages are laid out, in one snapshot.
QCoro::Task<BuiltReport> editLogEntries(ReportJob job)
{
    const edit_log::Filter filter =
        logPeriod(job.settings.periodStart.date(), job.settings.periodEnd.date());
    return handedOver<edit_log::Entry>(
        std::move(job), 64,
        [filter](Sql& sql) {
            return EditLogStart{edit_log::count(sql, filter), edit_log::head(sql).count};
        },
        [filter](Sql& sql, const EditLogStart&, const auto& give) {
            bool wanted = true;
            edit_log::forEach(sql, filter, [&](const edit_log::Entry& e) {
                if (wanted)
                    wanted = give(e);
            });
        },
        [](const EditLogStart& start, LogEntries entries, const Paper& paper) {
            return finished(editLogDocument(start, std::move(entries), paper.settings), paper);
        });
}

// ---------------------------------------------------------------- receipts and statements

// "t.id, t.head_id, …" for a query that joins tables.
QString prefixed(const QString& alias, const QString& columns)
{
    QStringList out;
    for (const QString& c : columns.split(QStringLiteral(", ")))
        out << alias + QLatin1Char('.') + c.trimmed();
    return out.join(QStringLiteral(", "));
}

constexpr int kVoucherColumns = int(record_fields::memberCount<Transaction>);
constexpr int kDonorColumns = int(record_fields::memberCount<Donor>);

// A voucher with its head's name and category and its donor, if any.
QString slipQuery(const QString& tail)
{
    return QStringLiteral("SELECT ") + prefixed(QStringLiteral("t"), Transaction::columnList()) +
           QStringLiteral(", h.head_name, h.category, ") +
           prefixed(QStringLiteral("d"), Donor::columnList()) +
           QStringLiteral(" FROM transactions t LEFT JOIN account_heads h ON h.id = t.head_id "
                          "LEFT JOIN donors d ON d.id = t.member_id ") +
           tail;
}

struct SlipRow {
    ReceiptSlip slip;
    QString category;
};

bool receiptIssuedBefore(Sql& sql, const QString& voucherId)
{
    edit_log::Filter filter;
    filter.recordId = voucherId;
    filter.operation = kReceiptIssued;
    return edit_log::count(sql, filter) > 0;
}

SlipRow slipOf(Sql& sql, const SqlRow& r)
{
    SlipRow out;
    out.slip.voucher = Transaction::read(r, 0);
    const int h = kVoucherColumns;
    out.slip.headName = r.isNull(h) ? QStringLiteral("Unknown") : r.text(h);
    out.category = r.isNull(h + 1) ? QString() : r.text(h + 1);
    if (!r.isNull(h + 2))
        out.slip.donor = Donor::read(r, h + 2);
    out.slip.duplicate = receiptIssuedBefore(sql, out.slip.voucher.id);
    return out;
}

// What the edit log records of a receipt issued.
books::RecordEvent issuedEvent(const ReceiptSlip& slip)
{
    const Transaction& v = slip.voucher;
    return {QLatin1String(tables::transactions.noun), v.id,
            QStringLiteral("Receipt %1 of %2").arg(v.voucherNo, v.transactionDate),
            slip.duplicate ? QStringLiteral("{\"copy\":\"duplicate\"}")
                           : QStringLiteral("{\"copy\":\"original\"}")};
}

// The receipts laid out, and the entries the log gets once they are issued.
BuiltReport receiptsFinished(const books::OrganisationParticulars& org, ReceiptSlips slips,
                             const Paper& paper)
{
    auto issued = std::make_shared<std::vector<books::RecordEvent>>();
    ReceiptSlips counted = [slips = std::move(slips), issued] {
        std::optional<ReceiptSlip> slip = slips();
        if (slip)
            issued->push_back(issuedEvent(*slip));
        return slip;
    };
    BuiltReport built = finished(receiptDocument(org, std::move(counted), paper.settings), paper);
    built.issued = std::move(*issued);
    if (built.issued.empty())
        return BuiltReport{std::nullopt,
                           QStringLiteral("No income voucher to make a receipt for.")};
    return built;
}

} // namespace

HeadTotals sumByHead(Sql& sql, const std::vector<SqlValue>& args)
{
    HeadTotals out;
    sql.forEachRow(sumByHeadQuery(), args,
                   [&out](const SqlRow& r) { out.emplace(r.text(0), r.real(1)); });
    return out;
}

std::vector<MonthSum> sumByMonth(Sql& sql, const std::vector<SqlValue>& args)
{
    std::vector<MonthSum> out;
    sql.forEachRow(sumByMonthQuery(), args, [&out](const SqlRow& r) {
        out.push_back({r.text(0), r.integer(1) != 0, r.real(2)});
    });
    return out;
}

std::map<QString, double> sumByRegion(Sql& sql, const std::vector<SqlValue>& args)
{
    std::map<QString, double> out;
    sql.forEachRow(sumByRegionQuery(), args,
                   [&out](const SqlRow& r) { out.emplace(r.text(0), r.real(1)); });
    return out;
}

RegionHeadTotals sumByRegionAndHead(Sql& sql, const std::vector<SqlValue>& args)
{
    // Per region, its heads in the order of each one's first voucher.
    std::unordered_map<QString, std::vector<std::pair<qint64, RegionHeadEntry>>> met;
    sql.forEachRow(sumByRegionAndHeadQuery(), args, [&met](const SqlRow& r) {
        met[r.text(0)].push_back({r.integer(2), RegionHeadEntry{r.text(1), r.real(3)}});
    });
    RegionHeadTotals out;
    for (auto& [code, entries] : met) {
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        auto& list = out[code];
        for (auto& e : entries)
            list.push_back(std::move(e.second));
    }
    return out;
}

std::vector<PeriodQuery> periodQueries()
{
    return {
        {QStringLiteral("ledger-income, ledger-expense"), ledgerVouchers()},
        {QStringLiteral("cashbook-date"), voucherQuery(byDate())},
        {QStringLiteral("cashbook-manual"), voucherQuery(byManualLedger())},
        {QStringLiteral("region-head-ledger"), voucherQuery(ofHeadByDate())},
        {QStringLiteral("summary-alpha, summary-seq"), sumByHeadQuery()},
        {QStringLiteral("monthly-overview"), sumByMonthQuery()},
        {QStringLiteral("region-summary"), sumByRegionQuery()},
        {QStringLiteral("region-heads"), sumByRegionAndHeadQuery()},
    };
}

QCoro::Task<BuiltReport> donorStatement(ReportJob job)
{
    struct Start {
        std::optional<Donor> donor;
        std::vector<AccountHead> heads;
    };
    const qint64 code = job.request.donorCode;
    return streamed(
        std::move(job),
        [code](Sql& sql) {
            Start out;
            auto donors = sql.select<Donor>(QStringLiteral("WHERE donor_code = ?"), {code});
            if (donors.empty())
                return out;
            out.donor = donors.front();
            out.heads = sql.select<AccountHead>();
            return out;
        },
        [](Sql& sql, const Start& start, const auto& give) {
            if (!start.donor)
                return;
            forEachVoucher(sql,
                           voucherQuery(QStringLiteral(
                               "WHERE member_id = ? ORDER BY transaction_date ASC, rowid ASC")),
                           {start.donor->id}, give);
        },
        [code](const Start& start, VoucherStream vouchers, const Paper& paper) {
            if (!start.donor)
                return BuiltReport{std::nullopt,
                                   QStringLiteral("No donor has the code %1.").arg(code)};
            return finished(donorStatementDocument(donorStatementName(*start.donor),
                                                   std::move(vouchers), start.heads,
                                                   paper.settings),
                            paper);
        });
}

QCoro::Task<BuiltReport> regionSummary(ReportJob job)
{
    struct Rows {
        std::vector<Region> regions;
        std::map<QString, double> totals;
    };
    return summed(
        std::move(job),
        [](Sql& sql, const std::vector<SqlValue>& args) {
            return Rows{sql.select<Region>(), sumByRegion(sql, args)};
        },
        [](Rows& rows, const Paper& paper) {
            return regionSummaryDocument(computeRegionSummary(rows.regions, std::move(rows.totals)),
                                         paper.settings);
        });
}

QCoro::Task<BuiltReport> regionAccountSummary(ReportJob job)
{
    struct Rows {
        std::vector<Region> regions;
        std::vector<AccountHead> heads;
        RegionHeadTotals totals;
    };
    return summed(
        std::move(job),
        [](Sql& sql, const std::vector<SqlValue>& args) {
            return Rows{sql.select<Region>(), sql.select<AccountHead>(),
                        sumByRegionAndHead(sql, args)};
        },
        [](const Rows& rows, const Paper& paper) {
            return regionAccountDocument(
                computeRegionAccountSummary(rows.regions, rows.heads, rows.totals), paper.settings);
        });
}

QCoro::Task<BuiltReport> regionHeadLedger(ReportJob job)
{
    struct Start {
        std::optional<Region> region;
        std::optional<AccountHead> head;
        std::unordered_set<QString> regionDonors; // their ids
        std::shared_ptr<const std::vector<Donor>> donors;
    };
    std::vector<SqlValue> args = ReportService::periodArgs(job.settings);
    const ReportRequest r = job.request;
    args.push_back(r.headId);
    return streamed(
        std::move(job),
        [r](Sql& sql) {
            Start out;
            auto regions =
                sql.select<Region>(QStringLiteral("WHERE region_code = ?"), {r.regionCode});
            auto heads = sql.select<AccountHead>(QStringLiteral("WHERE id = ?"), {r.headId});
            if (regions.empty() || heads.empty())
                return out;
            out.region = regions.front();
            out.head = heads.front();
            for (const Donor& d :
                 sql.select<Donor>(QStringLiteral("WHERE region_code = ?"), {r.regionCode}))
                out.regionDonors.insert(d.id);
            out.donors = std::make_shared<const std::vector<Donor>>(sql.select<Donor>());
            return out;
        },
        [args](Sql& sql, const Start& start, const auto& give) {
            if (!start.region || !start.head)
                return;
            forEachVoucher(sql, voucherQuery(ofHeadByDate()), args, [&](Transaction v) {
                if (v.memberId && start.regionDonors.contains(*v.memberId))
                    give(std::move(v));
            });
        },
        [r](const Start& start, VoucherStream vouchers, const Paper& paper) {
            if (!start.region)
                return BuiltReport{
                    std::nullopt,
                    QStringLiteral("No region has the code \"%1\".").arg(r.regionCode)};
            if (!start.head)
                return BuiltReport{
                    std::nullopt,
                    QStringLiteral("No account head has the id \"%1\".").arg(r.headId)};
            return finished(
                regionHeadLedgerDocument(regionHeadLedgerName(*start.head, *start.region),
                                         std::move(vouchers), start.donors, paper.settings),
                paper);
        });
}

QCoro::Task<BuiltReport> monthlyOverview(ReportJob job)
{
    return summed(
        std::move(job),
        [](Sql& sql, const std::vector<SqlValue>& args) { return sumByMonth(sql, args); },
        [](const std::vector<MonthSum>& sums, const Paper& paper) {
            const GlobalSettings& s = paper.settings;
            return monthlyOverviewDocument(
                computeMonthlyOverview(s.periodStart.date(), s.periodEnd.date(), sums), s,
                paper.definition->orientation);
        });
}

QCoro::Task<BuiltReport> editLog(ReportJob job)
{
    return editLogEntries(std::move(job));
}

QCoro::Task<BuiltReport> receipt(ReportJob job)
{
    struct Read {
        books::OrganisationParticulars org;
        std::optional<ReceiptSlip> slip;
        QString whyNone;
    };
    const QString wanted = job.request.voucherId.trimmed();
    const QString symbol = job.settings.currencySymbol;
    auto reading = job.db->run([wanted, symbol](Sql& sql) {
        ReadSnapshot snapshot(sql);
        Read out;
        out.org = books::organisation::read(sql, symbol);
        std::vector<SlipRow> found;
        const auto take = [&](const SqlRow& r) { found.push_back(slipOf(sql, r)); };
        sql.forEachRow(slipQuery(QStringLiteral("WHERE t.id = ?")), {wanted}, take);
        // A treasurer knows the voucher by its number; taken when no other voucher has it.
        if (found.empty())
            sql.forEachRow(slipQuery(QStringLiteral("WHERE t.voucher_no = ? LIMIT 2")), {wanted},
                           take);
        if (found.empty())
            out.whyNone = QStringLiteral("No voucher has the id or number \"%1\".").arg(wanted);
        else if (found.size() > 1)
            out.whyNone = QStringLiteral("Several vouchers have the number \"%1\"; name the "
                                         "voucher by its id.")
                              .arg(wanted);
        else if (auto why = whyNoReceipt(found.front().category, found.front().slip.voucher.amount))
            out.whyNone = *why;
        else
            out.slip = std::move(found.front().slip);
        return out;
    });
    Read got = co_await reading;
    auto read = std::make_shared<Read>(std::move(got));
    if (!read->slip)
        co_return BuiltReport{std::nullopt, read->whyNone};
    auto rendering = offThread([read, paper = paperOf(job)] {
        auto given = std::make_shared<bool>(false);
        ReceiptSlips one = [read, given]() -> std::optional<ReceiptSlip> {
            if (std::exchange(*given, true))
                return std::nullopt;
            return read->slip;
        };
        return receiptsFinished(read->org, std::move(one), paper);
    });
    BuiltReport built = co_await rendering;
    co_return built;
}

namespace {

std::optional<Donor> donorOfCode(Sql& sql, qint64 code)
{
    return sql.selectOne<Donor>(QStringLiteral("WHERE donor_code = ?"), {code});
}

// The period's income vouchers of a donor (or of every donor): the conditions after WHERE.
QString incomeOfPeriod(bool oneDonor)
{
    return QStringLiteral("h.category = 'Income' AND t.transaction_date >= ? AND "
                          "t.transaction_date <= ?") +
           (oneDonor ? QStringLiteral(" AND d.donor_code = ?") : QString());
}

std::vector<SqlValue> incomeArgs(const GlobalSettings& s, qint64 donorCode)
{
    std::vector<SqlValue> args = ReportService::periodArgs(s);
    if (donorCode != 0)
        args.push_back(donorCode);
    return args;
}

struct OrgAndDonor {
    books::OrganisationParticulars org;
    QString whyNone;
};

OrgAndDonor openOrgAndDonor(Sql& sql, const QString& symbol, qint64 donorCode)
{
    OrgAndDonor out{books::organisation::read(sql, symbol), {}};
    if (donorCode != 0 && !donorOfCode(sql, donorCode))
        out.whyNone = QStringLiteral("No donor has the code %1.").arg(donorCode);
    return out;
}

// A report of the donors' income: the organisation and the asked donor are read first; when no
// donor has the code, no voucher is read and that is the outcome. `read` gets the period's
// arguments (and the donor's code, when one is asked for).
template <class Item, class Read, class Lay>
QCoro::Task<BuiltReport> donorsHandedOver(ReportJob job, size_t ahead, Read read, Lay lay)
{
    const qint64 donorCode = job.request.donorCode;
    const QString symbol = job.settings.currencySymbol;
    const auto args = incomeArgs(job.settings, donorCode);
    return handedOver<Item>(
        std::move(job), ahead,
        [symbol, donorCode](Sql& sql) { return openOrgAndDonor(sql, symbol, donorCode); },
        [args, read](Sql& sql, const OrgAndDonor& start, const auto& give) {
            if (start.whyNone.isEmpty())
                read(sql, args, give);
        },
        [lay](const OrgAndDonor& start, auto items, const Paper& paper) {
            if (!start.whyNone.isEmpty())
                return BuiltReport{std::nullopt, start.whyNone};
            return lay(start.org, std::move(items), paper);
        });
}

} // namespace

QCoro::Task<BuiltReport> receipts(ReportJob job)
{
    const bool oneDonor = job.request.donorCode != 0;
    return donorsHandedOver<ReceiptSlip>(
        std::move(job), 16,
        [oneDonor](Sql& sql, const std::vector<SqlValue>& args, const auto& give) {
            bool wanted = true;
            sql.forEachRow(slipQuery(QStringLiteral("WHERE t.amount > 0 AND ") +
                                     incomeOfPeriod(oneDonor) +
                                     QStringLiteral(" ORDER BY t.transaction_date, t.rowid")),
                           args, [&](const SqlRow& r) {
                               if (wanted)
                                   wanted = give(slipOf(sql, r).slip);
                           });
        },
        [](const books::OrganisationParticulars& org, ReceiptSlips slips, const Paper& paper) {
            return receiptsFinished(org, std::move(slips), paper);
        });
}

QCoro::Task<BuiltReport> donationStatements(ReportJob job)
{
    const qint64 donorCode = job.request.donorCode;
    return donorsHandedOver<DonorDonations>(
        std::move(job), 4,
        [donorCode](Sql& sql, const std::vector<SqlValue>& args, const auto& give) {
            std::optional<DonorDonations> current;
            bool wanted = true;
            sql.forEachRow(
                QStringLiteral("SELECT ") + prefixed(QStringLiteral("d"), Donor::columnList()) +
                    QStringLiteral(", t.transaction_date, t.voucher_no, h.head_name, "
                                   "t.payment_mode, t.amount FROM transactions t "
                                   "JOIN donors d ON d.id = t.member_id "
                                   "JOIN account_heads h ON h.id = t.head_id WHERE ") +
                    incomeOfPeriod(donorCode != 0) +
                    QStringLiteral(" ORDER BY d.donor_code, d.id, t.transaction_date, t.rowid"),
                args, [&](const SqlRow& r) {
                    if (!wanted)
                        return;
                    const int c = kDonorColumns;
                    const QString donorId = r.text(0);
                    if (current && current->donor.id != donorId) {
                        wanted = give(std::move(*current));
                        current.reset();
                    }
                    if (!current)
                        current = DonorDonations{Donor::read(r, 0), {}};
                    current->lines.push_back({r.text(c), r.text(c + 1), r.text(c + 2),
                                              r.isNull(c + 3) ? QString() : r.text(c + 3),
                                              r.real(c + 4)});
                });
            if (current && wanted)
                give(std::move(*current));
        },
        [donorCode](const books::OrganisationParticulars& org, DonorDonationsStream donors,
                    const Paper& paper) {
            auto any = std::make_shared<bool>(false);
            DonorDonationsStream counted = [donors = std::move(donors), any] {
                auto next = donors();
                *any = *any || next.has_value();
                return next;
            };
            BuiltReport built = finished(
                donationStatementsDocument(org, std::move(counted), paper.settings), paper);
            if (!*any)
                return BuiltReport{
                    std::nullopt,
                    donorCode != 0
                        ? QStringLiteral("The donor %1 gave nothing in the period.").arg(donorCode)
                        : QStringLiteral("No donor gave in the period.")};
            return built;
        });
}

std::vector<DonationGroup> donationGroups(Sql& sql, const GlobalSettings& s)
{
    std::vector<DonationGroup> out;
    sql.forEachRow(
        QStringLiteral("SELECT d.donor_code, d.donor_name, d.donor_family_name, d.address, "
                       "d.tax_id, t.payment_mode, count(*), total(t.amount), "
                       "min(t.transaction_date), max(t.transaction_date) FROM transactions t "
                       "JOIN donors d ON d.id = t.member_id "
                       "JOIN account_heads h ON h.id = t.head_id WHERE ") +
            incomeOfPeriod(false) +
            QStringLiteral(" GROUP BY d.id, coalesce(t.payment_mode, '') "
                           "ORDER BY d.donor_code, d.id, coalesce(t.payment_mode, '')"),
        ReportService::periodArgs(s), [&](const SqlRow& r) {
            const auto text = [&](int i) { return r.isNull(i) ? QString() : r.text(i); };
            out.push_back({r.integer(0), text(1), text(2), text(3), text(4), text(5), r.integer(6),
                           r.real(7), text(8).left(10), text(9).left(10)});
        });
    return out;
}

QFuture<std::vector<DonationGroup>> donationGroupsOf(AppDatabase& db, GlobalSettings s)
{
    return db.run([s = std::move(s)](Sql& sql) { return donationGroups(sql, s); });
}

} // namespace report_builders
