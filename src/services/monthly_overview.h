#pragma once

#include "database/rows.h"
#include "providers/global_settings.h"
#include "services/pdf_paginator.h"

#include <QDate>
#include <vector>

// The monthly overview: per calendar month of the accounting period, the income, the expense and
// the running balance, drawn as a bar chart over a table of the months.

struct MonthTotals {
    QDate month; // the first day of the month
    double income = 0, expense = 0;
    double runningBalance = 0; // income minus expense from the period's start to the month's end
    double surplus() const { return income - expense; }
};

struct MonthlyOverviewFigures {
    std::vector<MonthTotals> months; // every calendar month the period touches, in order
    double income = 0, expense = 0;
    double surplus() const { return income - expense; }
};

// The sum of one month's income or expense vouchers, added in entry order.
struct MonthSum {
    QString month; // the first seven characters of the vouchers' date text: "2026-04"
    bool income = true;
    double total = 0;
};
MonthlyOverviewFigures computeMonthlyOverview(const QDate& periodStart, const QDate& periodEnd,
                                              const std::vector<MonthSum>& sums);

// `vouchers` are the period's. A voucher whose head is missing counts as income, as in the cash
// book; one whose date names no month of the period (a malformed text) is left out.
MonthlyOverviewFigures computeMonthlyOverview(const QDate& periodStart, const QDate& periodEnd,
                                              const std::vector<AccountHead>& heads,
                                              const std::vector<Transaction>& vouchers);

// "Apr 2026": the month as the chart and the table name it.
QString monthLabel(const QDate& month);

// A4, landscape in the report: the chart of up to 24 months a page over the table of those
// months, the chart as tall as the page leaves room for.
PdfDocument monthlyOverviewDocument(const MonthlyOverviewFigures& figures,
                                    const GlobalSettings& settings, PageOrientation orientation);

// The bar chart of a run of months: an income and an expense bar per month on one scale with the
// running balance as a line with markers, amount and month axes, and a legend.
class MonthlyChartBlock : public Block {
public:
    // The amount scale: from `low` to `high` in steps of `step` (low <= 0 <= high).
    struct Scale {
        double low = 0, high = 0, step = 0;
    };
    // The scale that holds every figure of `months` (the charts of one report share it).
    static Scale scaleFor(const std::vector<MonthTotals>& months);

    MonthlyChartBlock(std::vector<MonthTotals> months, Scale scale, GlobalSettings settings,
                      qreal height);
    qreal layout(qreal availableWidth) override;
    void paint(QPainter& painter, QPointF topLeft) const override;

private:
    std::vector<MonthTotals> m_months;
    Scale m_scale;
    GlobalSettings m_settings;
    qreal m_height;
    qreal m_width = 0;
};
