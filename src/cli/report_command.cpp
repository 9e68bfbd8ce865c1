#include "cli/cli.h"

namespace cli {

int runReport(const Invocation&) { throw std::runtime_error("This command is not available yet."); }

} // namespace cli
