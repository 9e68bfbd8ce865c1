#pragma once

#include "database/rows.h"
#include "database/sql_value.h"
#include "providers/global_settings.h"
#include "services/report_definitions.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class AppDatabase;
namespace books {
class Books;
}

// The reports of the table (report_definitions.h): read on the database's worker, then compute,
// lay out and paint on a pool thread, then hand off. Failures propagate to the caller unchanged.
class ReportService {
public:
    // Builds a report and hands it to the share-or-save facility; false when it ended quietly.
    // The receipts it hands over are issued: `issuer`, the books of `db`, logs them.
    static QCoro::Task<bool> generate(ReportRequest request, std::shared_ptr<AppDatabase> db,
                                      GlobalSettings settings, books::Books* issuer = nullptr);
    // Builds a report without handing it off (the command line and the tests).
    static QCoro::Task<BuiltReport> build(ReportRequest request, std::shared_ptr<AppDatabase> db,
                                          GlobalSettings settings);
    // Hands a built report with a document off, as generate() does, issuing its receipts.
    static QCoro::Task<> handOff(BuiltReport built, ReportRequest request, books::Books* issuer);
    // The name handed to savePdf (without ".pdf"), with today's date.
    static QString reportName(const ReportRequest& request);

    // Shared rules of every report.
    static QString _fmt(const GlobalSettings& settings, double amount);
    static QString _periodLabel(const GlobalSettings& settings);
    static QString _computedDesc(const Transaction& voucher, const std::vector<Donor>& donors);
    // Faster form for long reports: the donors by id.
    static QString _computedDesc(const Transaction& voucher,
                                 const QHash<QString, const Donor*>& donorsById);
    // The period filter as a query tail: "WHERE transaction_date >= ? AND transaction_date <= ?".
    static QString periodCondition();
    static std::vector<SqlValue> periodArgs(const GlobalSettings& settings);
};

// Index of the first donor with each id.
QHash<QString, const Donor*> donorsById(const std::vector<Donor>& donors);
// Index of the first head with each id.
QHash<QString, const AccountHead*> headsById(const std::vector<AccountHead>& heads);
