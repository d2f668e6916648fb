#pragma once

#include "base/result.h"

#include <optional>
#include <string>
#include <vector>

namespace mirelith::cli {

struct CliOptions {
    std::string command; // a name in the command table; empty with --help or --version
    std::vector<std::string> operands;
    std::optional<std::string> key;
    std::optional<std::string> keyFile;
    std::optional<std::string> output;
    std::optional<std::string> passphraseFile;
    bool askPassphrase = false; // --passphrase: asked on the terminal
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name against the option table. "--" ends the options,
// so operands may begin with a dash; "-" alone is an operand (standard input). Two options of one
// group are refused here, before the command is known.
Result<CliOptions> parseArguments(const std::vector<std::string>& args);

// Whether the command seals or unseals with a passphrase.
bool usesPassphrase(const CliOptions& options);

} // namespace mirelith::cli
