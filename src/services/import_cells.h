#pragma once

#include "services/xlsx_reader.h"

#include <QString>
#include <optional>

// The readers that turn the cells of a backup row into values. Columns are positions (A is 0).
namespace import_cells {

// The cell's text form, trimmed; empty when the row is shorter or the cell is missing.
QString _str(const XlsxRow& row, int position);
// As _str; our reader has already refused anything it could not read.
QString _safeStr(const XlsxRow& row, int position);
// Column C: a number cell's value, else the text parsed as a real number (grouping commas
// allowed); 0 for a missing or empty cell; nothing for anything else (a word, a truth value, an
// error or an uncalculated formula), which is no amount at all.
std::optional<double> _safeDouble(const XlsxRow& row);
// Column D (or the column at `position`) as a date yyyy-MM-dd: from a date cell of the years 1900
// to 9999, an ISO date-time text, or a text yyyy-M-d, yyyy/M/d, d/M/yyyy, d.M.yyyy or d-M-yyyy
// (months and days with or without a leading zero) that names a real calendar date. An empty text
// when the cell is missing or empty; nothing when it holds anything else.
std::optional<QString> _safeDateStr(const XlsxRow& row, int position = 3);
// Column E (or the column at `position`) as a phone text, or nothing for an empty, "null" or zero
// phone. Numbers lose their decimals (a phone typed into a number cell comes back as digits); a
// number too large for a whole number keeps its text.
std::optional<QString> _safePhoneStr(const XlsxRow& row, int position = 4);

// A whole number written as plain decimal digits (with an optional sign), or nothing.
std::optional<qint64> wholeNumber(const QString& text);
// A finite real number, or nothing.
std::optional<double> realNumber(const QString& text);

// Whether the cell is missing or its text form is blank, told without writing out a number.
bool isBlank(const XlsxRow& row, int position);
// Whether any cell of the row is not blank.
bool holdsValue(const XlsxRow& row);

} // namespace import_cells
