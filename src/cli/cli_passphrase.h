#pragma once

#include "base/result.h"
#include "cli/cli_options.h"
#include "cli/cli_output.h"
#include "seal/sealing.h"
#include "seal/secret_bytes.h"

#include <cstddef>
#include <cstdio>

// Passphrases come from a file's first line or from the terminal, straight into locked memory:
// never from the command line, where every user could read them.
namespace mirelith::cli {

// The longest passphrase line.
inline constexpr std::size_t kMaxPassphrase = seal::kMaxPassphraseBytes;

// Whether the passphrase will be typed twice, to catch a slip before it seals.
enum class PassphraseUse { Open, Seal };

// The passphrase of --passphrase-file (first line, "-" for in) or of --passphrase (asked on the
// terminal that in is, echo off, on err's stream). "-" when in is a terminal is asked there as
// --passphrase is: whoever types it wants it unseen. A typed passphrase may be as long as a
// file's first line, kMaxPassphrase bytes, and a longer one is refused, never cut. A trailing
// carriage return is dropped; an empty passphrase is refused. From here on the process cannot be
// dumped or traced.
Result<seal::SecretBytes> readPassphrase(const CliOptions& options, std::FILE* in, Output& err, PassphraseUse use);

} // namespace mirelith::cli
