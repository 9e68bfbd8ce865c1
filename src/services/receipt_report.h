#pragma once

#include "books/organisation.h"
#include "database/rows.h"
#include "providers/global_settings.h"
#include "services/pdf_paginator.h"

#include <functional>
#include <optional>
#include <vector>

// The receipts for donations and the year's donation statements.

// What a receipt prints of one voucher.
struct ReceiptSlip {
    Transaction voucher;
    std::optional<Donor> donor;
    QString headName;
    bool duplicate = false; // a receipt of this voucher was issued before
};
using ReceiptSlips = std::function<std::optional<ReceiptSlip>()>;

// The edit log's operation for a receipt issued; the entry names the voucher.
inline const QString kReceiptIssued = QStringLiteral("Receipt issued");

// Whether a voucher of this head category and amount gets a receipt; the reason why not, or
// nothing when it does.
std::optional<QString> whyNoReceipt(const QString& category, double amount);

// One page a voucher: the donor's copy above and the office copy below a cut line. A copy too long
// for half a page takes a page of its own, and one longer than a page goes on over the next.
PdfDocument receiptDocument(const books::OrganisationParticulars& org, ReceiptSlips slips,
                            const GlobalSettings& s);

// One donation on a statement.
struct DonationLine {
    QString date; // yyyy-MM-dd
    QString receiptNo;
    QString headName;
    QString mode;
    double amount = 0;
};
// A donor's donations of the period, in date order.
struct DonorDonations {
    Donor donor;
    std::vector<DonationLine> lines;
    double total() const;
};
using DonorDonationsStream = std::function<std::optional<DonorDonations>()>;

// One page (or more, for a long year) a donor.
PdfDocument donationStatementsDocument(const books::OrganisationParticulars& org,
                                       DonorDonationsStream donors, const GlobalSettings& s);

// The donations list for the tax return: one line per donor and mode.
struct DonationGroup {
    qint64 donorCode = 0;
    QString name;
    QString familyName;
    QString address;
    QString taxId;
    QString mode;
    qint64 count = 0;
    double total = 0;
    QString first; // yyyy-MM-dd
    QString last;
};
// UTF-8, a header row, fields quoted as RFC 4180 asks (CRLF line ends).
QByteArray donationsCsv(const std::vector<DonationGroup>& groups);
