#pragma once

#include "base/result.h"
#include "cli/cli_commands.h"

#include <string>

// How a command ends: its exit status, and the one line it says on standard error.
namespace mirelith::cli {

inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsageError = 2;

// "mirelith-cli: <why>" and the usage text; kUsageError.
int usageError(const Streams& io, const std::string& why);
// "mirelith-cli: <why>"; kFailed.
int failure(const Streams& io, const std::string& why);
// A passphrase that cannot be had: a usage error when --passphrase has no terminal to ask on.
int passphraseFailure(const Streams& io, const Error& error);

} // namespace mirelith::cli
