/*
 * A libFuzzer entry that hands each input to the chunked XML scanner check.
 */
#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz::xmlScanner(data, size); }
