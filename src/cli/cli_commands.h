#pragma once

#include "base/result.h"
#include "cli/cli_options.h"
#include "cli/cli_output.h"

#include <cstdio>
#include <optional>
#include <string>

namespace mirelith::cli {

struct Streams {
    std::FILE* in;
    Output& out;
    Output& err;
};

// Runs one parsed command line; returns the exit status (0 done, 1 refused or failed, 2 usage).
// The caller closes out and err, which may still fail the run (closeOutputs).
int runCli(const CliOptions& options, std::FILE* in, Output& out, Output& err);

// The command table's handlers: each runs a checked command line with its key already read.
int hideCommand(const CliOptions& options, const std::optional<std::string>& key, const Streams& io);
int revealCommand(const CliOptions& options, const std::optional<std::string>& key, const Streams& io);
int encryptCommand(const CliOptions& options, const std::optional<std::string>& key, const Streams& io);
int decryptCommand(const CliOptions& options, const std::optional<std::string>& key, const Streams& io);
int sealCommand(const CliOptions& options, const std::optional<std::string>& key, const Streams& io);
int unsealCommand(const CliOptions& options, const std::optional<std::string>& key, const Streams& io);
int infoCommand(const CliOptions& options, const std::optional<std::string>& key, const Streams& io);

// Where hide and conceal write the cipher image: --output, or beside the image by the name rule.
std::string cipherImageOutput(const CliOptions& options);
// That output may replace none of the inputs: the image, the text or file, the key or passphrase file.
Status checkCipherImageOutput(const CliOptions& options, std::FILE* in);

} // namespace mirelith::cli
