#pragma once

#include "base/result.h"

#include <optional>
#include <string>
#include <vector>

namespace mirelith::cli {

struct CliOptions {
    std::string command; // hide, reveal, encrypt, decrypt, seal, unseal, info; empty with --help or --version
    std::vector<std::string> operands;
    std::optional<std::string> key;
    std::optional<std::string> keyFile;
    std::optional<std::string> output;
    std::optional<std::string> passphraseFile;
    bool askPassphrase = false; // --passphrase: asked on the terminal
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name. "--" ends the options, so operands may begin with
// a dash; "-" alone is an operand (standard input).
Result<CliOptions> parseArguments(const std::vector<std::string>& args);

// The operands and options the command takes; a Usage error names what is wrong. Standard input
// cannot give two of the key, the passphrase and the text.
Status checkCommand(const CliOptions& options);

// Whether the command seals or unseals with a passphrase.
bool usesPassphrase(const CliOptions& options);

extern const char* const kUsage;
extern const char* const kHelp;

} // namespace mirelith::cli
