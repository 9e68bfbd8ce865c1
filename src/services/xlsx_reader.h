#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// A file that cannot be read as an .xlsx workbook. what() says why, in words for the user.
class XlsxError : public std::runtime_error {
public:
    explicit XlsxError(const QString& message);
};

// One cell's typed value.
struct XlsxCell {
    enum class Kind { Text, Whole, Real, Date, DateTime, Time, Bool, Error };
    Kind kind = Kind::Text;
    QString text;         // Text and Error cells; the shown text of Time cells
    qint64 whole = 0;     // Whole cells
    double real = 0;      // Real cells
    QDateTime dateTime;   // Date and DateTime cells (UTC, no zone conversion)
    bool boolean = false; // Bool cells
    // The value a formula gave when last calculated. Our own export writes an empty text as the
    // formula ="" (a plain empty cell would be left out), which tells it apart from a NULL.
    bool fromFormula = false;
    // A number in a date format. One still a number here (Whole or Real) stands for no date a
    // workbook shows (before 1900 or after 9999), although it was meant as a date.
    bool dateStyled = false;
    // Bytes of the text that were not UTF-8 were replaced by U+FFFD.
    bool replaced = false;

    // The text form used by the import readers: a text as is, a whole number's digits, a real
    // number's shortest exact form always with a fraction (12 → "12.0"), a date or date-time as
    // ISO 8601 in UTC with milliseconds ("2025-03-05T00:00:00.000Z"), a truth value as
    // "true"/"false", an error as its code ("#DIV/0!"). A formula that was never calculated reads
    // as an Error cell holding "=" and the formula.
    QString textForm() const;

    static QString realText(double v);
};

// A column's letters as a spreadsheet shows them: "A" for position 0, "AA" for 26.
QString xlsxColumnName(int position);

// A row reached by position: column A is index 0; a missing cell (or one without a value) is
// nullopt.
using XlsxRow = std::vector<std::optional<XlsxCell>>;

// Reads .xlsx workbooks written by any producer. The zip entries are inflated in chunks and the
// XML is parsed as it arrives, so a sheet of any size costs only its current row; shared strings
// and styles are held in memory. Sheets and shared strings go through XmlScanner (QXmlStreamReader
// takes a part the scanner cannot); the small parts through QXmlStreamReader. Entries that would expand beyond 1 GiB or
// more than 1,000 times their compressed size are refused.
//
// Not thread-safe; one thread at a time may use a reader (it may change threads between calls).
class XlsxReader {
public:
    static constexpr qint64 kMaxEntrySize = qint64(1) << 30;
    static constexpr qint64 kMaxRatio = 1000;
    // What the reader keeps in memory is bounded too, far above what any real backup holds; a
    // workbook beyond a limit is refused with a message naming it.
    static constexpr qsizetype kMaxCellChars = 1 << 20;       // one cell's or shared string's text
    static constexpr qsizetype kMaxSharedStrings = 2'000'000; // shared strings in the workbook
    static constexpr qint64 kMaxSharedChars = 100'000'000;    // their characters together
    static constexpr int kMaxCellsPerRow = 16384;             // cells written in one row
    static constexpr int kMaxAttributes = 256;                // attributes of one element

    // How the large parts (sheets, shared strings) are parsed: by our own streaming scanner, which
    // hands parts it cannot take to QXmlStreamReader, or by QXmlStreamReader alone (the
    // reference the scanner is checked against).
    enum class Parser { Scanner, QtReference };

    // Opens the workbook: its sheet list, shared strings and styles. Throws XlsxError.
    static std::unique_ptr<XlsxReader> open(const QString& path, Parser parser = Parser::Scanner);
    // The same for a workbook already in memory.
    static std::unique_ptr<XlsxReader> openData(const QByteArray& data, Parser parser = Parser::Scanner);
    ~XlsxReader();

    // Keeps only the first `columns` cells of every row; cells further right are still read and
    // checked but dropped, so a row with one cell far to the right costs no more than a short one.
    void keepColumns(int columns);

    QStringList sheetNames() const;
    bool hasSheet(const QString& name) const;
    // Sheets left out because an earlier sheet has the same name (only the first is read).
    QStringList repeatedSheets() const;
    // The uncompressed size of a sheet's XML (0 for a missing sheet), for progress reports.
    qint64 sheetSize(const QString& name) const;

    // Called once per row present in the sheet, in order. `index` is the row's own number minus
    // one (the first row is 0), so rows left out of the file leave gaps. `consumed` is how many
    // bytes of the sheet's XML have been read so far. The callee may move the cells out of `row`.
    using RowFn = std::function<void(int index, XlsxRow& row, qint64 consumed)>;
    // Streams a sheet; a sheet the workbook lacks has no rows. Throws XlsxError when the sheet's
    // XML is damaged (rows before the damage have been delivered by then).
    void forEachRow(const QString& sheet, const RowFn& fn) const;
    // The first row present in a sheet and its index, read without going further; nothing for a
    // sheet without rows. Throws XlsxError as forEachRow does.
    std::optional<std::pair<int, XlsxRow>> firstRow(const QString& sheet) const;
    // All rows of a sheet, gaps filled with empty rows (for tests and small sheets).
    std::vector<XlsxRow> readAll(const QString& sheet) const;

    // Reads every part of the archive to its end, so that each is checked against its CRC, and
    // counts the rows of each sheet on the way (its row elements, without reading the cells): the
    // check of a workbook just written. Sheet name → rows. Throws XlsxError naming a damaged part.
    QHash<QString, qint64> checkEveryPart() const;

    struct Impl;

private:
    explicit XlsxReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};
