#pragma once

#include "base/result.h"
#include "seal/sealed_format.h"
#include "seal/secret_bytes.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace mirelith::seal {

// What every text that does not open says, whether the passphrase or the text is wrong: the
// two cannot be told apart, and telling which part changed would help nobody but a forger.
inline constexpr std::string_view kWrongPassphrase = "wrong passphrase, or the message was changed";

// The longest passphrase taken, in bytes: a file's first line, or what the window's field holds.
inline constexpr std::size_t kMaxPassphraseBytes = 4096;

// Seals plain (any bytes, at most kMaxPlainBytes) under passphrase, with a fresh random salt
// and nonce, into a sealed text of sealedChars(plain.size()) printable characters.
Result<std::string> seal(std::string_view plain, const SecretBytes& passphrase, Limits limits = kDefaultLimits);

// The exact bytes sealed into sealed. A text that is not in the sealed form, or that asks for
// limits over ceiling, is refused before any key is derived; a wrong passphrase or any change
// to the text gives kWrongPassphrase. Those are all Format errors, but limits over ceiling,
// which are a Limit error.
Result<SecretBytes> unseal(std::string_view sealed, const SecretBytes& passphrase, Limits ceiling = kMostLimits);

namespace detail {
// seal with the salt and nonce given instead of random ones, for known-answer tests.
Result<std::string> sealWith(std::string_view plain, const SecretBytes& passphrase, Limits limits,
                             const std::array<std::uint8_t, kSaltBytes>& salt,
                             const std::array<std::uint8_t, kNonceBytes>& nonce);
} // namespace detail

} // namespace mirelith::seal
