#pragma once

#include "cli/cli_options.h"
#include "cli/cli_output.h"

#include <cstdio>

namespace mirelith::cli {

// Runs one parsed command line; returns the exit status (0 done, 1 refused or failed, 2 usage).
// The caller closes out and err, which may still fail the run (closeOutputs).
int runCli(const CliOptions& options, std::FILE* in, Output& out, Output& err);

} // namespace mirelith::cli
