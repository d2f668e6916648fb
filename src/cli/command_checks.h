#pragma once

#include "base/result.h"
#include "cli/cli_options.h"

namespace mirelith::cli {

// The operands and options the command takes, as its row in the command table declares them; a
// Usage error names the first rule broken. Standard input cannot give two of the key, the
// passphrase and the text.
Status checkCommand(const CliOptions& options);

} // namespace mirelith::cli
