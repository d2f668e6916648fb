#pragma once

#include "cli/cli_commands.h"

#include <optional>
#include <string>

// conceal and uncover: any bytes under a passphrase, spread where only the passphrase finds them.
namespace mirelith::cli {

int concealCommand(const CliOptions& options, const std::optional<std::string>& key, const Streams& io);
int uncoverCommand(const CliOptions& options, const std::optional<std::string>& key, const Streams& io);

// info's line about concealing in the picture at path: "conceal: conceals up to N bytes", with a warning
// for a flat picture, or why it conceals nothing.
std::string concealInfoLine(const std::string& path);

} // namespace mirelith::cli
