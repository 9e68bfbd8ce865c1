#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The entry points shared by the libFuzzer targets and the replay test: each takes one input,
// refuses what a damaged file deserves, and aborts on anything that would be a fault of ours.
namespace fuzz {

// The XML tokenizer, fed in chunks of sizes drawn from the input's first bytes: the tokens, and
// whether and how the document is refused, must equal those of the document read at once.
int xmlScanner(const uint8_t* data, size_t size);

// The workbook reader over every sheet, as the imports read it.
int workbookReader(const uint8_t* data, size_t size);

// A whole import into an in-memory database: Reset and restore, then Append.
int wholeImport(const uint8_t* data, size_t size);

// A workbook from a fuzz input: a zip as it is, or a bundle of named parts packed into a zip, so
// the fuzzer mutates XML rather than deflate data. A bundle is a list of parts, each a line
// "@@ part/name" followed by the part's bytes up to the next such line.
QByteArray workbookFrom(QByteArrayView input);

// A zip holding `parts` uncompressed.
QByteArray storedZip(const std::vector<std::pair<QByteArray, QByteArray>>& parts);

} // namespace fuzz
