/*
 * Runs three fuzz checks, each over one input. The first compares the XML scanner fed the whole
 * document with the same scanner fed random-sized chunks. The second reads every sheet of a
 * workbook. The third runs a full import in both modes into an in-memory database. Workbook inputs
 * go through workbookFrom, which keeps a zip as it is or packs an "@@ name" bundle into an
 * uncompressed zip through storedZip, crc32 and the little-endian writers. A refusal with
 * XlsxError, or a scanner error recorded as a token, counts as a proper answer; anything else
 * reaches fault.
 */
#include "fuzz_entries.h"

#include "database/app_database.h"
#include "services/backup_sheets.h"
#include "services/blocking_wait.h"
#include "services/excel_service.h"
#include "services/xlsx_reader.h"
#include "services/xml_scanner.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

namespace {

// Prints the reason and aborts, which is the crash that libFuzzer and the replay test both report.
[[noreturn]] void fault(const std::string& what)
{
    std::fprintf(stderr, "fuzz fault: %s\n", what.c_str());
    std::abort();
}

// Elements, attributes and text as the scanner hands them out, then how the document ended.
std::vector<std::string> tokens(XmlScanner& x)
{
    std::vector<std::string> out;
    try {
        // A thrown Unsupported or Error ends the list with its message instead of "end", so a
        // refusal has to match between the two feeds as well.
        for (auto t = x.next(); t != XmlScanner::Token::EndDocument; t = x.next()) {
            if (t == XmlScanner::Token::Text) {
                // Text runs are compared joined: where a run is cut is no part of the contract.
                const std::string text = x.text().toStdString();
                // For example, runs "ab" then "c" become the one token "T abc".
                if (!out.empty() && out.back().starts_with("T "))
                    out.back() += text;
                else
                    out.push_back("T " + text);
                continue;
            }
            std::string e = (t == XmlScanner::Token::Start ? "S " : "E ") + x.localName().toByteArray().toStdString();
            if (t == XmlScanner::Token::Start) {
                // Only these three attributes are recorded, in this fixed order, giving tokens
                // such as "S c r=A1 t=s".
                for (const char* a : {"r", "t", "s"}) {
                    if (x.hasAttribute(QLatin1StringView(a)))
                        e += std::string(" ") + a + "=" + x.attribute(QLatin1StringView(a)).toByteArray().toStdString();
                }
            }
            out.push_back(std::move(e));
        }
        out.push_back("end");
    } catch (const XmlScanner::Unsupported& e) {
        out.push_back(std::string("unsupported: ") + e.what());
    } catch (const XmlScanner::Error& e) {
        out.push_back(std::string("error: ") + e.what());
    }
    return out;
}

std::vector<std::string> tokensInChunks(const QByteArray& doc, uint32_t seed)
{
    qsizetype at = 0;
    // Or-ing in 1 keeps the state nonzero, since a xorshift state of zero stays zero forever.
    uint32_t state = seed | 1;
    XmlScanner x([&]() {
        // xorshift: sizes from 1 byte to a few kilobytes, mostly small.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // When the low two bits are 0 (about one draw in four), the size is state>>20 plus one,
        // from 1 to 4096; otherwise it is state>>28 plus one, from 1 to 16. For example,
        // 0x12345678 gives 292.
        const qsizetype n = (state & 3) == 0 ? qsizetype(state >> 20) + 1 : qsizetype(state >> 28) + 1;
        // Past the end, mid returns an empty array and at stops moving, which is the same end
        // signal the whole feed gives after its single chunk.
        const QByteArray chunk = doc.mid(at, n);
        at += chunk.size();
        return chunk;
    });
    return tokens(x);
}

void readEverySheet(XlsxReader& reader)
{
    for (const QString& sheet : reader.sheetNames()) {
        // Starting at -1 lets row 0 pass; a row index equal to or below the previous one aborts.
        qint64 last = -1;
        reader.forEachRow(sheet, [&](int index, XlsxRow& row, qint64) {
            if (index <= last)
                fault("rows out of order in sheet " + sheet.toStdString());
            last = index;
            for (const auto& cell : row) {
                // The text is built only to exercise the conversion; the result is dropped.
                if (cell)
                    (void)cell->textForm();
            }
        });
    }
}

} // namespace

int xmlScanner(const uint8_t* data, size_t size)
{
    // Fewer than four bytes leave no seed, so the input is ignored.
    if (size < 4)
        return 0;
    // Little-endian: bytes 01 00 00 00 give seed 1. The remaining bytes are the document.
    const uint32_t seed = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    const QByteArray doc(reinterpret_cast<const char*>(data) + 4, qsizetype(size - 4));
    bool given = false;
    // Hands over the whole document once, then an empty array on every later call.
    XmlScanner whole([&]() {
        const bool first = !given;
        given = true;
        return first ? doc : QByteArray();
    });
    const std::vector<std::string> expected = tokens(whole);
    const std::vector<std::string> chunked = tokensInChunks(doc, seed);
    if (chunked != expected) {
        size_t i = 0;
        while (i < expected.size() && i < chunked.size() && expected[i] == chunked[i])
            ++i;
        // If one list is a prefix of the other, the missing side prints as "(none)".
        const auto at = [i](const std::vector<std::string>& v) { return i < v.size() ? v[i] : std::string("(none)"); };
        fault("the tokens differ when the document comes in chunks, at token " + std::to_string(i) +
              ": whole \"" + at(expected) + "\", in chunks \"" + at(chunked) + "\"");
    }
    return 0;
}

int workbookReader(const uint8_t* data, size_t size)
{
    const QByteArray zip = workbookFrom(QByteArrayView(data, qsizetype(size)));
    try {
        const auto reader = XlsxReader::openData(zip);
        reader->keepColumns(backup_sheets::widest());
        readEverySheet(*reader);
    } catch (const XlsxError&) {
        // refused with a message: what a damaged workbook deserves
    }
    return 0;
}

int wholeImport(const uint8_t* data, size_t size)
{
    // Created once per process and reused; each run truncates the same file.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.xlsx"));
    {
        // The block closes the file before the import opens it, so every byte is on disk.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fault("the input could not be written to " + path.toStdString());
        f.write(workbookFrom(QByteArrayView(data, qsizetype(size))));
    }
    // A fresh database for each input; Append then runs over whatever Restore left.
    auto db = AppDatabase::inMemory();
    for (const ImportMode mode : {ImportMode::Restore, ImportMode::Append}) {
        try {
            (void)blockingWait(ExcelService::importFile(db, mode, path));
        } catch (const XlsxError&) {
            // refused before anything changed
        }
    }
    return 0;
}

QByteArray workbookFrom(QByteArrayView input)
{
    if (input.startsWith("PK"))
        return input.toByteArray();
    std::vector<std::pair<QByteArray, QByteArray>> parts;
    const QByteArrayView marker("@@ ");
    // Bytes before the first marker are dropped. With no marker at all, at is -1, no parts are
    // made, and the result is an empty zip.
    qsizetype at = input.startsWith(marker) ? 0 : input.indexOf("\n@@ ");
    if (at > 0)
        ++at;
    while (at >= 0) {
        const qsizetype nameStart = at + marker.size();
        qsizetype nameEnd = input.indexOf('\n', nameStart);
        if (nameEnd < 0)
            nameEnd = input.size();
        const qsizetype next = input.indexOf("\n@@ ", nameEnd);
        // Bodyclamped so a name line without a newline gives an empty body. Example "@@ a\nxy\n@@
        // b\nz": part "a" holds "xy" (the newline before the next marker is left out) and part "b"
        // holds "z".
        const qsizetype bodyStart = std::min(nameEnd + 1, input.size());
        const qsizetype bodyEnd = next < 0 ? input.size() : next;
        parts.emplace_back(input.sliced(nameStart, nameEnd - nameStart).toByteArray(),
                           input.sliced(bodyStart, std::max<qsizetype>(0, bodyEnd - bodyStart)).toByteArray());
        at = next < 0 ? -1 : next + 1;
    }
    return storedZip(parts);
}

namespace {

uint32_t crc32(const QByteArray& data)
{
    // The standard zip CRC-32 uses the reflected polynomial 0xEDB88320; the table is built on the
    // first call.
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Starts and ends with all ones, as zip requires, so empty data yields 0.
    uint32_t c = 0xFFFFFFFFu;
    for (const char b : data)
        c = table[(c ^ uint8_t(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Writes low byte first; bits above 16 are dropped.
void put16(QByteArray& out, uint32_t v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void put32(QByteArray& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

} // namespace

QByteArray storedZip(const std::vector<std::pair<QByteArray, QByteArray>>& parts)
{
    QByteArray out, central;
    for (const auto& [name, data] : parts) {
        const uint32_t crc = crc32(data);
        // The local header's offset is kept for the central entry. Sizes and offsets are cast to
        // 32 bits and there is no zip64.
        const uint32_t offset = uint32_t(out.size());
        // One writer serves both headers so that CRC, sizes and name always agree. The central
        // form adds a version-made-by field and the comment, disk, attribute and offset fields.
        auto header = [&](QByteArray& h, bool inCentral) {
            put32(h, inCentral ? 0x02014b50 : 0x04034b50);
            if (inCentral)
                put16(h, 20); // made by
            put16(h, 20);     // needed to extract
            put16(h, 0);      // flags
            put16(h, 0);      // stored
            put16(h, 0);      // time
            put16(h, 0x21);   // date: 1980-01-01
            put32(h, crc);
            // Compressed and uncompressed sizes are equal because method 0 stores the data as it
            // is.
            put32(h, uint32_t(data.size()));
            put32(h, uint32_t(data.size()));
            put16(h, uint32_t(name.size()));
            put16(h, 0); // extra field
            if (inCentral) {
                put16(h, 0); // comment
                put16(h, 0); // disk
                put16(h, 0); // internal attributes
                put32(h, 0); // external attributes
                put32(h, offset);
            }
            h += name;
        };
        header(out, false);
        out += data;
        header(central, true);
    }
    // The central directory follows all the data. The end record carries two disk numbers of 0,
    // the entry count twice, and the directory's size and offset.
    const uint32_t centralAt = uint32_t(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, uint32_t(parts.size()));
    put16(out, uint32_t(parts.size()));
    put32(out, uint32_t(central.size()));
    put32(out, centralAt);
    put16(out, 0);
    return out;
}

} // namespace fuzz
