#include "cli/cli.h"

namespace cli {

int runTotals(const Invocation&) { throw std::runtime_error("This command is not available yet."); }

} // namespace cli
