#pragma once

#include "base/result.h"

#include <optional>
#include <string>
#include <vector>

namespace mirelith::cli {

struct CliOptions {
    std::string command; // hide, reveal, encrypt, decrypt, info; empty with --help or --version
    std::vector<std::string> operands;
    std::optional<std::string> key;
    std::optional<std::string> keyFile;
    std::optional<std::string> output;
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name. "--" ends the options, so operands may begin with
// a dash; "-" alone is an operand (standard input).
Result<CliOptions> parseArguments(const std::vector<std::string>& args);

// The operands and options the command takes; a Usage error names what is wrong. Standard input
// cannot give both the key and the text.
Status checkCommand(const CliOptions& options);

extern const char* const kUsage;
extern const char* const kHelp;

} // namespace mirelith::cli
