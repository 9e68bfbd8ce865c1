#pragma once

#include "books/events.h"
#include "platform/share_or_save.h"
#include "providers/global_settings.h"
#include "services/pdf_paginator.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <span>

class AppDatabase;

// The reports. The command line's help lists them in this order.
enum class ReportKind {
    SummaryAlpha,
    SummarySeq,
    LedgerIncome,
    LedgerExpense,
    CashBookDate,
    CashBookManual,
    DonorStatement,
    RegionSummary,
    RegionAccountSummary,
    RegionHeadLedger,
    MonthlyOverview,
    EditLog,
    Receipt,
    Receipts,
    DonationStatements,
};

// What a report asks for before it is made: the Reports screen's prompt, the command line's
// options, and the part of the file name after the prefix.
enum class ReportPrompt {
    None,
    DonorCode,     // ReportRequest::donorCode
    RegionAndHead, // ReportRequest::regionCode and headId
    Voucher,       // ReportRequest::voucherId; made from the voucher, so no tile asks for it
    DonorOrAll,    // ReportRequest::donorCode, or 0 for every donor
};

// The white line drawings on the report tiles.
enum class ReportIcon {
    SortByAlphabet,
    NumberedList,
    Calendar,
    OpenBook,
    TrendUp,
    TrendDown,
    Person,
    Map,
    Tree,
    FilterList,
    BarChart,
    ClockFace,
};

// One report to make: its kind and the answers to its prompt.
struct ReportRequest {
    ReportKind kind = ReportKind::SummaryAlpha;
    qint64 donorCode = 0; // ReportPrompt::DonorCode, DonorOrAll
    QString regionCode;   // ReportPrompt::RegionAndHead
    QString headId;       // ReportPrompt::RegionAndHead
    QString voucherId;    // ReportPrompt::Voucher
};

// A built report, or the reason why the report ends quietly without a document.
struct BuiltReport {
    std::optional<FinishedPdf> pdf; // named: prefix + today's date + ".pdf"
    QString whyNone;
    // What the edit log records once the document is handed over (the receipts it issues).
    std::vector<books::RecordEvent> issued;
};

struct ReportDefinition;

// Everything a builder is given.
struct ReportJob {
    const ReportDefinition* definition = nullptr;
    ReportRequest request;
    std::shared_ptr<AppDatabase> db;
    GlobalSettings settings;
};

// Reads what the report needs on the database's worker, then computes, lays out and paints it
// off the UI thread. Failures propagate unchanged.
using ReportBuilder = QCoro::Task<BuiltReport> (*)(ReportJob job);

// One report, as every part of the program knows it.
struct ReportDefinition {
    ReportKind kind;
    const char* command;    // its name on the command line: "summary-alpha"
    const char* filePrefix; // "Summary_Alpha" gives Summary_Alpha_20260415.pdf
    const char* tileLabel;  // the Reports screen's tile, UTF-8
    const char* tileName;   // the tile's objectName
    ReportIcon icon;
    ReportPrompt prompt;
    PageOrientation orientation; // of every page
    ReportBuilder build;
};

// Every report, in the order of the Reports screen's tiles.
std::span<const ReportDefinition> reportDefinitions();
const ReportDefinition& reportDefinition(ReportKind kind);
// The report of that command-line name, or nullptr.
const ReportDefinition* reportByCommand(const QString& command);
