/*
 * Stretches a passphrase and salt into the cipher key; the same passphrase, salt and limits give
 * the same key again, which is how a sealed text can be opened.
 */
#include "seal/passphrase_key.h"

#include <sodium.h>

namespace mirelith::seal {

// crypto_pwhash is given no salt length and reads a fixed number of bytes, so the array must match
// it exactly.
static_assert(kSaltBytes == crypto_pwhash_argon2id_SALTBYTES);
static_assert(kKeyBytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

Result<SecretBytes> derivePassphraseKey(const SecretBytes& passphrase, const std::array<std::uint8_t, kSaltBytes>& salt,
                                        Limits limits) {
    Result<SecretBytes> key = SecretBytes::allocate(kKeyBytes);
    if (!key) {
        return key.error();
    }
    key->resize(kKeyBytes);
    if (crypto_pwhash(key->data(), kKeyBytes, reinterpret_cast<const char*>(passphrase.data()), passphrase.size(),
                      salt.data(), limits.passes, static_cast<std::size_t>(memoryBytes(limits)),
                      crypto_pwhash_ALG_ARGON2ID13) != 0) {
        // The limits were checked, so what fails is the memory.
        return Error{"no memory for the key derivation (" + describeLimits(limits) + ")", ErrorKind::Other};
    }
    return key;
}

} // namespace mirelith::seal
