// What each report reads, and the road from the rows to its finished document.
#include "services/report_builders.h"

#include "database/app_database.h"
#include "database/edit_log.h"
#include "database/sql.h"
#include "services/monthly_overview.h"
#include "services/hand_over.h"
#include "services/report_figures.h"
#include "services/report_service.h"

#include <QCoroFuture>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <deque>
#include <future>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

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
QString byDateAndVoucher()
{
    return periodWhere() +
           QStringLiteral(" ORDER BY transaction_date ASC, voucher_no ASC, rowid ASC");
}
QString byDate()
{
    return periodWhere() + QStringLiteral(" ORDER BY transaction_date ASC, rowid ASC");
}
QString byManualLedger()
{
    return periodWhere() + QStringLiteral(" AND pre_digitization_ref IS NOT NULL "
                                          "ORDER BY pre_digitization_ref ASC, rowid ASC");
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

// Calls fn with each voucher of the query, one at a time.
template <class F>
void forEachVoucher(Sql& sql, const QString& tail, const std::vector<SqlValue>& args, F&& fn)
{
    SharedTexts shared;
    sql.forEachRow(voucherQuery(tail), args, [&](const SqlRow& r) {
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

std::vector<Transaction> selectVouchers(Sql& sql, const QString& tail,
                                        const std::vector<SqlValue>& args)
{
    std::vector<Transaction> out;
    forEachVoucher(sql, tail, args, [&out](Transaction v) { out.push_back(std::move(v)); });
    return out;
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

QCoro::Task<BuiltReport> summary(ReportJob job, bool alphabetical)
{
    struct Rows {
        std::vector<AccountHead> heads;
        HeadTotals totals;
    };
    const auto args = ReportService::periodArgs(job.settings);
    auto rowsRead = job.db->run([args](Sql& sql) {
        return Rows{sql.select<AccountHead>(), sumByHead(sql, args)};
    });
    auto rowsGot = co_await rowsRead;
    auto rows = std::make_shared<const Rows>(std::move(rowsGot));
    auto rendering = offThread([rows, alphabetical, paper = paperOf(job)] {
        return finished(summaryDocument(computeSummary(rows->heads, rows->totals, alphabetical),
                                        paper.settings),
                        paper);
    });
    BuiltReport built = co_await rendering;
    co_return built;
}

QCoro::Task<BuiltReport> ledgerOfHeads(ReportJob job,
                                       std::shared_ptr<std::vector<AccountHead>> heads,
                                       std::shared_ptr<std::vector<Donor>> donors, bool income)
{
    const QString start = job.settings.periodStartText(), end = job.settings.periodEndText();
    auto vouchersRead = job.db->run([start, end](Sql& sql) {
        return selectVouchers(sql, byDateAndVoucher(), {start, end});
    });
    auto vouchersGot = co_await vouchersRead;
    auto vouchers = std::make_shared<std::vector<Transaction>>(std::move(vouchersGot));
    auto rendering = offThread([heads, donors, vouchers, income, paper = paperOf(job)] {
        return finished(
            ledgerDocument(computeLedger(income ? kIncome : kExpense, *heads, *vouchers), *donors,
                           paper.settings),
            paper);
    });
    BuiltReport built = co_await rendering;
    co_return built;
}

QCoro::Task<BuiltReport> ledger(ReportJob job, bool income)
{
    const QString word = income ? kIncome : kExpense;
    auto headsRead = job.db->run([word](Sql& sql) {
        return sql.select<AccountHead>(QStringLiteral("WHERE category = ? ORDER BY head_name ASC"),
                                       {word});
    });
    auto headsGot = co_await headsRead;
    auto heads = std::make_shared<std::vector<AccountHead>>(std::move(headsGot));
    auto donorsRead = job.db->run([](Sql& sql) { return sql.select<Donor>(); });
    auto donorsGot = co_await donorsRead;
    auto donors = std::make_shared<std::vector<Donor>>(std::move(donorsGot));
    auto full = ledgerOfHeads(job, heads, donors, income);
    BuiltReport built = co_await std::move(full);
    co_return built;
}

// A cash book of any length in the memory of a few of its days: the worker reads the period
// twice in one snapshot, first for the totals and the largest figure that the first page and
// the column widths need, then group by group as the pages are laid out, a few groups ahead.
QCoro::Task<BuiltReport> cashBook(ReportJob job, bool manual)
{
    struct Start {
        CashBookTotals totals;
        std::vector<Donor> donors;
    };
    struct Pipe {
        std::promise<Start> start;
        HandOver<CashBookGroup> groups{16};
    };
    auto pipe = std::make_shared<Pipe>();
    const auto args = ReportService::periodArgs(job.settings);
    auto reading = job.db->run([pipe, args, manual](Sql& sql) {
        bool started = false;
        try {
            ReadSnapshot snapshot(sql);
            const QString tail = manual ? byManualLedger() : byDate();
            const std::vector<AccountHead> heads = sql.select<AccountHead>();
            CashBookFlow measure(heads, manual);
            forEachVoucherMeasured(sql, tail, args,
                                   [&measure](Transaction v) { measure.add(std::move(v)); });
            measure.finish();
            pipe->start.set_value(Start{measure.totals(), sql.select<Donor>()});
            started = true;
            CashBookFlow flow(heads, manual);
            bool wanted = true;
            forEachVoucher(sql, tail, args, [&](Transaction v) {
                if (auto group = flow.add(std::move(v)); group && wanted)
                    wanted = pipe->groups.push(std::move(*group));
            });
            if (auto group = flow.finish(); group && wanted)
                pipe->groups.push(std::move(*group));
            pipe->groups.finish();
        } catch (...) {
            if (started)
                pipe->groups.finish(std::current_exception());
            else
                pipe->start.set_exception(std::current_exception());
            throw;
        }
    });
    auto rendering = offThread([pipe, paper = paperOf(job)] {
        // However the layout ends, the reader is let go.
        struct Release {
            Pipe& pipe;
            ~Release() { pipe.groups.abandon(); }
        } release{*pipe};
        Start start = pipe->start.get_future().get();
        auto donors = std::make_shared<const std::vector<Donor>>(std::move(start.donors));
        CashBookGroups groups = [pipe] { return pipe->groups.pop(); };
        return finished(cashBookDocument(start.totals, std::move(groups), donors, paper.settings),
                        paper);
    });
    BuiltReport built = co_await rendering;
    co_await reading;
    co_return built;
}

// The edit log of a period of any length in the memory of a few entries: its count first, then
// the entries oldest first as the pages are laid out, in one snapshot.
QCoro::Task<BuiltReport> editLogEntries(ReportJob job)
{
    struct Pipe {
        std::promise<EditLogStart> start;
        HandOver<edit_log::Entry> entries{64};
    };
    auto pipe = std::make_shared<Pipe>();
    const edit_log::Filter filter =
        logPeriod(job.settings.periodStart.date(), job.settings.periodEnd.date());
    auto reading = job.db->run([pipe, filter](Sql& sql) {
        bool started = false;
        try {
            ReadSnapshot snapshot(sql);
            pipe->start.set_value(
                EditLogStart{edit_log::count(sql, filter), edit_log::head(sql).count});
            started = true;
            bool wanted = true;
            edit_log::forEach(sql, filter, [&](const edit_log::Entry& e) {
                if (wanted)
                    wanted = pipe->entries.push(e);
            });
            pipe->entries.finish();
        } catch (...) {
            if (started)
                pipe->entries.finish(std::current_exception());
            else
                pipe->start.set_exception(std::current_exception());
            throw;
        }
    });
    auto rendering = offThread([pipe, paper = paperOf(job)] {
        // However the layout ends, the reader is let go.
        struct Release {
            Pipe& pipe;
            ~Release() { pipe.entries.abandon(); }
        } release{*pipe};
        const EditLogStart start = pipe->start.get_future().get();
        LogEntries entries = [pipe] { return pipe->entries.pop(); };
        return finished(editLogDocument(start, std::move(entries), paper.settings), paper);
    });
    BuiltReport built = co_await rendering;
    co_await reading;
    co_return built;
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
        {QStringLiteral("ledger-income, ledger-expense"), voucherQuery(byDateAndVoucher())},
        {QStringLiteral("cashbook-date"), voucherQuery(byDate())},
        {QStringLiteral("cashbook-manual"), voucherQuery(byManualLedger())},
        {QStringLiteral("region-head-ledger"), voucherQuery(ofHeadByDate())},
        {QStringLiteral("summary-alpha, summary-seq"), sumByHeadQuery()},
        {QStringLiteral("monthly-overview"), sumByMonthQuery()},
        {QStringLiteral("region-summary"), sumByRegionQuery()},
        {QStringLiteral("region-heads"), sumByRegionAndHeadQuery()},
    };
}

QCoro::Task<BuiltReport> summaryAlphabetical(ReportJob job)
{
    return summary(std::move(job), true);
}

QCoro::Task<BuiltReport> summaryInSequence(ReportJob job)
{
    return summary(std::move(job), false);
}

QCoro::Task<BuiltReport> incomeLedger(ReportJob job)
{
    return ledger(std::move(job), true);
}

QCoro::Task<BuiltReport> expenseLedger(ReportJob job)
{
    return ledger(std::move(job), false);
}

QCoro::Task<BuiltReport> cashBookByDate(ReportJob job)
{
    return cashBook(std::move(job), false);
}

QCoro::Task<BuiltReport> cashBookByManualLedger(ReportJob job)
{
    return cashBook(std::move(job), true);
}

QCoro::Task<BuiltReport> donorStatement(ReportJob job)
{
    struct Rows {
        std::optional<Donor> donor;
        std::vector<Transaction> vouchers;
        std::vector<AccountHead> heads;
    };
    const qint64 code = job.request.donorCode;
    auto rowsRead = job.db->run([code](Sql& sql) {
        Rows out;
        auto donors = sql.select<Donor>(QStringLiteral("WHERE donor_code = ?"), {code});
        if (donors.empty())
            return out;
        out.donor = donors.front();
        out.vouchers = selectVouchers(
            sql, QStringLiteral("WHERE member_id = ? ORDER BY transaction_date ASC, rowid ASC"),
            {out.donor->id});
        out.heads = sql.select<AccountHead>();
        return out;
    });
    auto rowsGot = co_await rowsRead;
    auto rows = std::make_shared<Rows>(std::move(rowsGot));
    if (!rows->donor)
        co_return BuiltReport{std::nullopt, QStringLiteral("No donor has the code %1.").arg(code)};
    auto rendering = offThread([rows, paper = paperOf(job)] {
        const GlobalSettings& s = paper.settings;
        return finished(donorStatementDocument(
                            computeDonorStatement(*rows->donor, rows->vouchers, rows->heads, s), s),
                        paper);
    });
    BuiltReport built = co_await rendering;
    co_return built;
}

QCoro::Task<BuiltReport> regionSummary(ReportJob job)
{
    struct Rows {
        std::vector<Region> regions;
        std::map<QString, double> totals;
    };
    const auto args = ReportService::periodArgs(job.settings);
    auto rowsRead = job.db->run([args](Sql& sql) {
        return Rows{sql.select<Region>(), sumByRegion(sql, args)};
    });
    auto rowsGot = co_await rowsRead;
    auto rows = std::make_shared<Rows>(std::move(rowsGot));
    auto rendering = offThread([rows, paper = paperOf(job)] {
        return finished(
            regionSummaryDocument(computeRegionSummary(rows->regions, std::move(rows->totals)),
                                  paper.settings),
            paper);
    });
    BuiltReport built = co_await rendering;
    co_return built;
}

QCoro::Task<BuiltReport> regionAccountSummary(ReportJob job)
{
    struct Rows {
        std::vector<Region> regions;
        std::vector<AccountHead> heads;
        RegionHeadTotals totals;
    };
    const auto args = ReportService::periodArgs(job.settings);
    auto rowsRead = job.db->run([args](Sql& sql) {
        return Rows{sql.select<Region>(), sql.select<AccountHead>(), sumByRegionAndHead(sql, args)};
    });
    auto rowsGot = co_await rowsRead;
    auto rows = std::make_shared<const Rows>(std::move(rowsGot));
    auto rendering = offThread([rows, paper = paperOf(job)] {
        return finished(regionAccountDocument(
                            computeRegionAccountSummary(rows->regions, rows->heads, rows->totals),
                            paper.settings),
                        paper);
    });
    BuiltReport built = co_await rendering;
    co_return built;
}

QCoro::Task<BuiltReport> regionHeadLedger(ReportJob job)
{
    struct Rows {
        std::optional<Region> region;
        std::optional<AccountHead> head;
        std::vector<Donor> regionDonors;
        std::vector<Transaction> vouchers;
        std::vector<Donor> donors;
    };
    const auto args = ReportService::periodArgs(job.settings);
    const ReportRequest r = job.request;
    auto rowsRead = job.db->run([args, r](Sql& sql) {
        Rows out;
        auto regions = sql.select<Region>(QStringLiteral("WHERE region_code = ?"), {r.regionCode});
        auto heads = sql.select<AccountHead>(QStringLiteral("WHERE id = ?"), {r.headId});
        if (regions.empty() || heads.empty())
            return out;
        out.region = regions.front();
        out.head = heads.front();
        out.regionDonors =
            sql.select<Donor>(QStringLiteral("WHERE region_code = ?"), {r.regionCode});
        std::vector<SqlValue> a = args;
        a.push_back(r.headId);
        out.vouchers = selectVouchers(sql, ofHeadByDate(), a);
        out.donors = sql.select<Donor>();
        return out;
    });
    auto rowsGot = co_await rowsRead;
    auto rows = std::make_shared<Rows>(std::move(rowsGot));
    if (!rows->region)
        co_return BuiltReport{std::nullopt,
                              QStringLiteral("No region has the code \"%1\".").arg(r.regionCode)};
    if (!rows->head)
        co_return BuiltReport{std::nullopt,
                              QStringLiteral("No account head has the id \"%1\".").arg(r.headId)};
    auto rendering = offThread([rows, paper = paperOf(job)] {
        return finished(
            regionHeadLedgerDocument(computeRegionHeadLedger(*rows->head, *rows->region,
                                                             rows->regionDonors, rows->vouchers),
                                     rows->donors, paper.settings),
            paper);
    });
    BuiltReport built = co_await rendering;
    co_return built;
}

QCoro::Task<BuiltReport> monthlyOverview(ReportJob job)
{
    const auto args = ReportService::periodArgs(job.settings);
    auto sumsRead = job.db->run([args](Sql& sql) { return sumByMonth(sql, args); });
    auto sumsGot = co_await sumsRead;
    auto sums = std::make_shared<const std::vector<MonthSum>>(std::move(sumsGot));
    auto rendering = offThread([sums, paper = paperOf(job)] {
        const GlobalSettings& s = paper.settings;
        return finished(monthlyOverviewDocument(
                            computeMonthlyOverview(s.periodStart.date(), s.periodEnd.date(), *sums),
                            s, paper.definition->orientation),
                        paper);
    });
    BuiltReport built = co_await rendering;
    co_return built;
}

QCoro::Task<BuiltReport> editLog(ReportJob job)
{
    return editLogEntries(std::move(job));
}

} // namespace report_builders
