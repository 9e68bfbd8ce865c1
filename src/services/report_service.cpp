// The shared rules of the reports, what each report reads, and the road from the rows to the
// share-or-save facility.
#include "services/report_service.h"

#include "database/app_database.h"
#include "database/sql.h"
#include "platform/clock.h"
#include "services/monthly_overview.h"
#include "services/pdf_helper.h"
#include "services/report_figures.h"

#include <QCoroFuture>
#include <QPromise>
#include <QThreadPool>

#include <cmath>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <stdexcept>

namespace {

// Runs fn on the thread pool; the future carries its result or its exception unchanged.
template <class F> auto offThread(F fn) -> QFuture<std::invoke_result_t<F>> {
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

QString today() {
    return Clock::current().today().toString(QStringLiteral("yyyyMMdd"));
}

const QString kIncome = QStringLiteral("Income");
const QString kExpense = QStringLiteral("Expense");

BuiltReport finished(PdfDocument doc, const ReportRequest& request) {
    return BuiltReport{renderPdf(std::move(doc))
                           .named(ReportService::reportName(request) + QStringLiteral(".pdf")),
                       {}};
}

QString periodWhere() {
    return ReportService::periodCondition();
}

// One copy of each text that many vouchers repeat (head and donor ids, dates), shared by all the
// rows that hold it.
class SharedTexts {
public:
    const QString& get(std::string_view utf8) {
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

[[noreturn]] void unexpectedNull(const SqlRow& r, int i) {
    throw DatabaseError(
        QStringLiteral("Unexpected NULL in column %1").arg(QString::fromUtf8(r.name(i))));
}

// The vouchers of "SELECT ... FROM transactions <tail>" as the reports use them: without what no
// report prints (the voucher's own id and its remarks), the repeated texts shared. A long ledger
// then costs a few hundred bytes a voucher.
std::vector<Transaction> selectVouchers(Sql& sql, const QString& tail,
                                        const std::vector<SqlValue>& args) {
    SharedTexts shared;
    std::vector<Transaction> out;
    sql.forEachRow(
        QStringLiteral("SELECT head_id, amount, transaction_date, voucher_no, member_id, "
                       "description, pre_digitization_ref FROM transactions ") +
            tail,
        args, [&](const SqlRow& r) {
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
            out.push_back(std::move(v));
        });
    return out;
}

} // namespace

// ---------------------------------------------------------------- shared rules

QString ReportService::_fmt(const GlobalSettings& settings, double amount) {
    // A total that overflowed would print as "inf": a wrong figure in the books, so the report
    // stops instead.
    if (!std::isfinite(amount))
        throw std::runtime_error(
            "An amount or total of the report is too large to print; check the amounts of the "
            "vouchers.");
    return settings.formatAmount(amount);
}

QString ReportService::_periodLabel(const GlobalSettings& s) {
    return QStringLiteral("Period: ") + s.formatDateTime(s.periodStart) + QStringLiteral(" to ") +
           s.formatDateTime(s.periodEnd);
}

QString ReportService::_computedDesc(const Transaction& v, const std::vector<Donor>& donors) {
    return _computedDesc(v, donorsById(donors));
}

QString ReportService::_computedDesc(const Transaction& v,
                                     const QHash<QString, const Donor*>& donors) {
    QStringList parts;
    if (v.description && !v.description->isEmpty())
        parts << *v.description;
    if (v.memberId) {
        const auto it = donors.constFind(*v.memberId);
        if (it != donors.cend()) {
            const Donor& d = **it;
            parts << d.donorName;
            if (d.donorFamilyName && !d.donorFamilyName->isEmpty())
                parts << *d.donorFamilyName;
            parts << QStringLiteral("(") + QString::number(d.donorCode) + QLatin1Char(')');
        }
    }
    return parts.isEmpty() ? QStringLiteral("(No description)") : parts.join(QLatin1Char(' '));
}

QString ReportService::periodCondition() {
    return QStringLiteral("WHERE transaction_date >= ? AND transaction_date <= ?");
}

std::vector<SqlValue> ReportService::periodArgs(const GlobalSettings& s) {
    return {s.periodStartText(), s.periodEndText()};
}

QHash<QString, const Donor*> donorsById(const std::vector<Donor>& donors) {
    QHash<QString, const Donor*> index;
    index.reserve(qsizetype(donors.size()));
    for (const auto& d : donors)
        if (!index.contains(d.id))
            index.insert(d.id, &d);
    return index;
}

QHash<QString, const AccountHead*> headsById(const std::vector<AccountHead>& heads) {
    QHash<QString, const AccountHead*> index;
    index.reserve(qsizetype(heads.size()));
    for (const auto& h : heads)
        if (!index.contains(h.id))
            index.insert(h.id, &h);
    return index;
}

QString ReportService::reportName(const ReportRequest& r) {
    switch (r.kind) {
    case ReportKind::SummaryAlpha:
        return QStringLiteral("Summary_Alpha_") + today();
    case ReportKind::SummarySeq:
        return QStringLiteral("Summary_Seq_") + today();
    case ReportKind::LedgerIncome:
        return QStringLiteral("Ledger_Income_") + today();
    case ReportKind::LedgerExpense:
        return QStringLiteral("Ledger_Expense_") + today();
    case ReportKind::CashBookDate:
        return QStringLiteral("CashBook_DateOrder_") + today();
    case ReportKind::CashBookManual:
        return QStringLiteral("CashBook_ManualOrder_") + today();
    case ReportKind::DonorStatement:
        return QStringLiteral("DonorStatement_") + QString::number(r.donorCode) + QLatin1Char('_') +
               today();
    case ReportKind::RegionSummary:
        return QStringLiteral("RegionSummary_") + today();
    case ReportKind::RegionAccountSummary:
        return QStringLiteral("RegionAcctSummary_") + today();
    case ReportKind::RegionHeadLedger:
        return QStringLiteral("RegionHeadLedger_") + r.regionCode + QLatin1Char('_') + today();
    case ReportKind::MonthlyOverview:
        return QStringLiteral("MonthlyOverview_") + today();
    }
    return today();
}

// ---------------------------------------------------------------- the reports

namespace {

using Db = std::shared_ptr<AppDatabase>;

// Every head and the period's vouchers, read in one job on the database's worker.
struct HeadsAndVouchers {
    std::vector<AccountHead> heads;
    std::vector<Transaction> vouchers;
};

QCoro::Task<std::shared_ptr<const HeadsAndVouchers>> readHeadsAndPeriodVouchers(Db db, GlobalSettings s) {
    const auto args = ReportService::periodArgs(s);
    auto rowsRead = db->run([args](Sql& sql) {
        return HeadsAndVouchers{sql.select<AccountHead>(),
                                selectVouchers(sql, periodWhere(), args)};
    });
    auto rowsGot = co_await rowsRead;
    co_return std::make_shared<const HeadsAndVouchers>(std::move(rowsGot));
}

QCoro::Task<BuiltReport> buildSummary(ReportRequest r, Db db, GlobalSettings s) {
    auto rows = co_await readHeadsAndPeriodVouchers(db, s);
    const bool alpha = r.kind == ReportKind::SummaryAlpha;
    auto rendering = offThread([rows, alpha, s, r] {
        return finished(summaryDocument(computeSummary(rows->heads, rows->vouchers, alpha), s), r);
    });
    BuiltReport built = co_await rendering;
    co_return built;
}

QCoro::Task<BuiltReport> generateLedgerFull(ReportRequest r, Db db,
                                            std::shared_ptr<std::vector<AccountHead>> heads,
                                            std::shared_ptr<std::vector<Donor>> donors, bool income,
                                            GlobalSettings s, QString start, QString end) {
    auto vouchersRead = db->run([start, end](Sql& sql) {
        return selectVouchers(sql,
            periodWhere() +
                QStringLiteral(" ORDER BY transaction_date ASC, voucher_no ASC, rowid ASC"),
            {start, end});
    });
    auto vouchersGot = co_await vouchersRead;
    auto vouchers = std::make_shared<std::vector<Transaction>>(std::move(vouchersGot));
    auto rendering = offThread([=] {
        return finished(
            ledgerDocument(computeLedger(income ? kIncome : kExpense, *heads, *vouchers), *donors,
                           s),
            r);
    });
    BuiltReport built = co_await rendering;
    co_return built;
}

QCoro::Task<BuiltReport> buildLedger(ReportRequest r, Db db, GlobalSettings s) {
    const bool income = r.kind == ReportKind::LedgerIncome;
    const QString word = income ? kIncome : kExpense;
    auto headsRead = db->run([word](Sql& sql) {
        return sql.select<AccountHead>(QStringLiteral("WHERE category = ? ORDER BY head_name ASC"),
                                       {word});
    });
    auto headsGot = co_await headsRead;
    auto heads = std::make_shared<std::vector<AccountHead>>(std::move(headsGot));
    auto donorsRead = db->run([](Sql& sql) { return sql.select<Donor>(); });
    auto donorsGot = co_await donorsRead;
    auto donors = std::make_shared<std::vector<Donor>>(std::move(donorsGot));
    const QString start = s.periodStartText(), end = s.periodEndText();
    auto full = generateLedgerFull(r, db, heads, donors, income, s, start, end);
    BuiltReport built = co_await std::move(full);
    co_return built;
}

QCoro::Task<BuiltReport> buildCashBook(ReportRequest r, Db db, GlobalSettings s) {
    const bool manual = r.kind == ReportKind::CashBookManual;
    struct Rows {
        std::vector<Transaction> vouchers;
        std::vector<AccountHead> heads;
        std::vector<Donor> donors;
    };
    const auto args = ReportService::periodArgs(s);
    auto rowsRead = db->run([args, manual](Sql& sql) {
        const QString tail =
            manual ? periodWhere() + QStringLiteral(" AND pre_digitization_ref IS NOT NULL "
                                                    "ORDER BY pre_digitization_ref ASC, rowid ASC")
                   : periodWhere() + QStringLiteral(" ORDER BY transaction_date ASC, rowid ASC");
        return Rows{selectVouchers(sql, tail, args), sql.select<AccountHead>(),
                    sql.select<Donor>()};
    });
    auto rowsGot = co_await rowsRead;
    auto rows = std::make_shared<Rows>(std::move(rowsGot));
    auto rendering = offThread([rows, manual, s, r] {
        auto figures = std::make_shared<const CashBookFigures>(
            computeCashBook(std::move(rows->vouchers), rows->heads, manual));
        auto donors = std::make_shared<const std::vector<Donor>>(std::move(rows->donors));
        return finished(cashBookDocument(figures, donors, s), r);
    });
    BuiltReport built = co_await rendering;
    co_return built;
}

QCoro::Task<BuiltReport> buildDonorStatement(ReportRequest r, Db db, GlobalSettings s) {
    struct Rows {
        std::optional<Donor> donor;
        std::vector<Transaction> vouchers;
        std::vector<AccountHead> heads;
    };
    const qint64 code = r.donorCode;
    auto rowsRead = db->run([code](Sql& sql) {
        Rows out;
        auto donors = sql.select<Donor>(QStringLiteral("WHERE donor_code = ?"), {code});
        if (donors.empty())
            return out;
        out.donor = donors.front();
        out.vouchers = selectVouchers(sql,
            QStringLiteral("WHERE member_id = ? ORDER BY transaction_date ASC, rowid ASC"),
            {out.donor->id});
        out.heads = sql.select<AccountHead>();
        return out;
    });
    auto rowsGot = co_await rowsRead;
    auto rows = std::make_shared<Rows>(std::move(rowsGot));
    if (!rows->donor)
        co_return BuiltReport{std::nullopt, QStringLiteral("No donor has the code %1.").arg(code)};
    auto rendering = offThread([rows, s, r] {
        return finished(donorStatementDocument(
                            computeDonorStatement(*rows->donor, rows->vouchers, rows->heads, s), s),
                        r);
    });
    BuiltReport built = co_await rendering;
    co_return built;
}

QCoro::Task<BuiltReport> buildRegionReport(ReportRequest r, Db db, GlobalSettings s) {
    struct Rows {
        std::vector<Region> regions;
        std::vector<AccountHead> heads;
        std::vector<Donor> donors;
        std::vector<Transaction> vouchers;
    };
    const auto args = ReportService::periodArgs(s);
    auto rowsRead = db->run([args](Sql& sql) {
        return Rows{
            sql.select<Region>(), sql.select<AccountHead>(), sql.select<Donor>(),
            selectVouchers(sql,
                periodWhere() + QStringLiteral(" AND member_id IS NOT NULL ORDER BY rowid ASC"),
                args)};
    });
    auto rowsGot = co_await rowsRead;
    auto rows = std::make_shared<Rows>(std::move(rowsGot));
    auto rendering = offThread([rows, s, r] {
        if (r.kind == ReportKind::RegionSummary)
            return finished(
                regionSummaryDocument(
                    computeRegionSummary(rows->regions, rows->donors, rows->vouchers), s),
                r);
        return finished(
            regionAccountDocument(computeRegionAccountSummary(rows->regions, rows->heads,
                                                              rows->donors, rows->vouchers),
                                  s),
            r);
    });
    BuiltReport built = co_await rendering;
    co_return built;
}

QCoro::Task<BuiltReport> buildRegionHeadLedger(ReportRequest r, Db db, GlobalSettings s) {
    struct Rows {
        std::optional<Region> region;
        std::optional<AccountHead> head;
        std::vector<Donor> regionDonors;
        std::vector<Transaction> vouchers;
        std::vector<Donor> donors;
    };
    const auto args = ReportService::periodArgs(s);
    auto rowsRead = db->run([args, r](Sql& sql) {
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
        out.vouchers = selectVouchers(sql,
            periodWhere() +
                QStringLiteral(" AND head_id = ? ORDER BY transaction_date ASC, rowid ASC"),
            a);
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
    auto rendering = offThread([rows, s, r] {
        return finished(
            regionHeadLedgerDocument(computeRegionHeadLedger(*rows->head, *rows->region,
                                                             rows->regionDonors, rows->vouchers),
                                     rows->donors, s),
            r);
    });
    BuiltReport built = co_await rendering;
    co_return built;
}

QCoro::Task<BuiltReport> buildMonthlyOverview(ReportRequest r, Db db, GlobalSettings s) {
    auto rows = co_await readHeadsAndPeriodVouchers(db, s);
    auto rendering = offThread([rows, s, r] {
        return finished(monthlyOverviewDocument(
                            computeMonthlyOverview(s.periodStart.date(), s.periodEnd.date(),
                                                   rows->heads, rows->vouchers),
                            s),
                        r);
    });
    BuiltReport built = co_await rendering;
    co_return built;
}

} // namespace

QCoro::Task<BuiltReport> ReportService::build(ReportRequest r, std::shared_ptr<AppDatabase> db,
                                              GlobalSettings s) {
    loadFonts();
    switch (r.kind) {
    case ReportKind::SummaryAlpha:
    case ReportKind::SummarySeq: {
        auto task = buildSummary(r, db, s);
        BuiltReport built = co_await std::move(task);
        co_return built;
    }
    case ReportKind::LedgerIncome:
    case ReportKind::LedgerExpense: {
        auto task = buildLedger(r, db, s);
        BuiltReport built = co_await std::move(task);
        co_return built;
    }
    case ReportKind::CashBookDate:
    case ReportKind::CashBookManual: {
        auto task = buildCashBook(r, db, s);
        BuiltReport built = co_await std::move(task);
        co_return built;
    }
    case ReportKind::DonorStatement: {
        auto task = buildDonorStatement(r, db, s);
        BuiltReport built = co_await std::move(task);
        co_return built;
    }
    case ReportKind::RegionSummary:
    case ReportKind::RegionAccountSummary: {
        auto task = buildRegionReport(r, db, s);
        BuiltReport built = co_await std::move(task);
        co_return built;
    }
    case ReportKind::RegionHeadLedger: {
        auto task = buildRegionHeadLedger(r, db, s);
        BuiltReport built = co_await std::move(task);
        co_return built;
    }
    case ReportKind::MonthlyOverview: {
        auto task = buildMonthlyOverview(r, db, s);
        BuiltReport built = co_await std::move(task);
        co_return built;
    }
    }
    co_return BuiltReport{};
}

QCoro::Task<bool> ReportService::generate(ReportRequest r, std::shared_ptr<AppDatabase> db,
                                          GlobalSettings s) {
    auto task = build(r, std::move(db), std::move(s));
    BuiltReport built = co_await std::move(task);
    if (!built.pdf)
        co_return false;
    auto handOff = PdfHelper::savePdf(*built.pdf, reportName(r));
    co_await std::move(handOff);
    co_return true;
}

QCoro::Task<> ReportService::generateSummaryOfAccounts(bool alphabetical,
                                                       std::shared_ptr<AppDatabase> db,
                                                       GlobalSettings s) {
    auto task = generate({alphabetical ? ReportKind::SummaryAlpha : ReportKind::SummarySeq}, db, s);
    co_await std::move(task);
}

QCoro::Task<> ReportService::generateLedger(std::shared_ptr<AppDatabase> db, bool income,
                                            GlobalSettings s) {
    auto task = generate({income ? ReportKind::LedgerIncome : ReportKind::LedgerExpense}, db, s);
    co_await std::move(task);
}

QCoro::Task<> ReportService::generateCashBookDateOrder(std::shared_ptr<AppDatabase> db,
                                                       GlobalSettings s) {
    auto task = generate({ReportKind::CashBookDate}, db, s);
    co_await std::move(task);
}

QCoro::Task<> ReportService::generateCashBookManualOrder(std::shared_ptr<AppDatabase> db,
                                                         GlobalSettings s) {
    auto task = generate({ReportKind::CashBookManual}, db, s);
    co_await std::move(task);
}

QCoro::Task<> ReportService::generateDonorStatement(std::shared_ptr<AppDatabase> db,
                                                    qint64 donorCode, GlobalSettings s) {
    auto task = generate({ReportKind::DonorStatement, donorCode}, db, s);
    co_await std::move(task);
}

QCoro::Task<> ReportService::generateRegionSummary(std::shared_ptr<AppDatabase> db,
                                                   GlobalSettings s) {
    auto task = generate({ReportKind::RegionSummary}, db, s);
    co_await std::move(task);
}

QCoro::Task<> ReportService::generateRegionAccountSummary(std::shared_ptr<AppDatabase> db,
                                                          GlobalSettings s) {
    auto task = generate({ReportKind::RegionAccountSummary}, db, s);
    co_await std::move(task);
}

QCoro::Task<> ReportService::generateRegionHeadLedger(std::shared_ptr<AppDatabase> db,
                                                      QString headId, QString regionCode,
                                                      GlobalSettings s) {
    auto task = generate({ReportKind::RegionHeadLedger, 0, regionCode, headId}, db, s);
    co_await std::move(task);
}

QCoro::Task<> ReportService::generateMonthlyOverview(std::shared_ptr<AppDatabase> db,
                                                     GlobalSettings s) {
    auto task = generate({ReportKind::MonthlyOverview}, db, s);
    co_await std::move(task);
}
