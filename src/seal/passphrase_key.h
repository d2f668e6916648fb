#pragma once

#include "base/result.h"
#include "seal/sealed_format.h"
#include "seal/secret_bytes.h"

#include <array>

namespace mirelith::seal {

// A 32-byte key from passphrase and salt by Argon2id at limits (already checked), in locked
// memory. A failure is the memory the derivation needs.
Result<SecretBytes> derivePassphraseKey(const SecretBytes& passphrase, const std::array<std::uint8_t, kSaltBytes>& salt,
                                        Limits limits);

} // namespace mirelith::seal
