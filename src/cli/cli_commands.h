#pragma once

#include "cli/cli_options.h"

#include <cstdio>

namespace mirelith::cli {

// Runs one parsed command line; returns the exit status (0 done, 1 refused or failed, 2 usage).
int runCli(const CliOptions& options, std::FILE* in, std::FILE* out, std::FILE* err);

} // namespace mirelith::cli
