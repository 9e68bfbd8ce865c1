#include "cli/cli.h"

namespace cli {

int runExport(const Invocation&) { throw std::runtime_error("This command is not available yet."); }

int runImport(const Invocation&) { throw std::runtime_error("This command is not available yet."); }

int runReset(const Invocation&) { throw std::runtime_error("This command is not available yet."); }

} // namespace cli
