#include "fuzz_entries.h"

#include <QCoreApplication>

// The import waits on the database's worker thread through an event loop.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz::wholeImport(data, size); }
