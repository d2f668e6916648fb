/*
 * Encrypts a short message under a passphrase into a sealed text and opens such a text again.
 * Sealing draws a salt and nonce, derives the key, encrypts and formats; unsealing parses, derives
 * the same key from the stored salt and limits, and decrypts. In both directions the cheap checks
 * come before the key derivation, which is deliberately slow and memory-hungry.
 */
#include "seal/sealing.h"

#include "seal/passphrase_key.h"
#include "seal/sodium_start.h"

#include <sodium.h>

namespace mirelith::seal {
namespace {

static_assert(kNonceBytes == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kMacBytes == crypto_aead_xchacha20poly1305_ietf_ABYTES);

Status checkPassphrase(const SecretBytes& passphrase) {
    if (passphrase.empty()) {
        return Error{"the passphrase is empty", ErrorKind::Usage};
    }
    return Status::ok();
}

} // namespace

namespace detail {

// Takes salt and nonce from the caller, so equal inputs give equal texts. A nonce must not be used
// twice with the same key, that is, with the same passphrase, salt and limits.
Result<std::string> sealWith(std::string_view plain, const SecretBytes& passphrase, Limits limits,
                             const std::array<std::uint8_t, kSaltBytes>& salt,
                             const std::array<std::uint8_t, kNonceBytes>& nonce) {
    if (plain.size() > kMaxPlainBytes) {
        return Error{"longer than " + std::to_string(kMaxPlainBytes) + " bytes, the most a sealed message holds",
                     ErrorKind::Limit};
    }
    if (Status ok = checkPassphrase(passphrase); !ok) {
        return ok.error();
    }
    // The ceiling is the same kMostLimits that bounds unsealing, so a text cannot be made that
    // costs more than that to open.
    if (Status ok = checkLimits(limits, kMostLimits); !ok) {
        return ok.error();
    }
    Result<SecretBytes> key = derivePassphraseKey(passphrase, salt, limits);
    if (!key) {
        return key.error();
    }
    // The cipher adds exactly 16 bytes, so the box is sized up front and boxLength needs no
    // reading.
    SealedParts parts{salt, limits, nonce, std::vector<std::uint8_t>(plain.size() + kMacBytes)};
    const auto data = associatedData(limits);
    unsigned long long boxLength = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(parts.box.data(), &boxLength,
                                               reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                                               data.data(), data.size(), nullptr, nonce.data(), key->data());
    return formatSealed(parts);
}

} // namespace detail

Result<std::string> seal(std::string_view plain, const SecretBytes& passphrase, Limits limits) {
    // libsodium has to be started before the random bytes are drawn.
    if (Status started = startSodium(); !started) {
        return started.error();
    }
    std::array<std::uint8_t, kSaltBytes> salt{};
    std::array<std::uint8_t, kNonceBytes> nonce{};
    randombytes_buf(salt.data(), salt.size());
    randombytes_buf(nonce.data(), nonce.size());
    return detail::sealWith(plain, passphrase, limits, salt, nonce);
}

Result<SecretBytes> unseal(std::string_view sealed, const SecretBytes& passphrase, Limits ceiling) {
    if (Status ok = checkPassphrase(passphrase); !ok) {
        return ok.error();
    }
    Result<SealedParts> parts = parseSealed(sealed);
    if (!parts) {
        return parts.error();
    }
    // These limits come from the text and are not authenticated yet, so they are bounded before
    // memory and time are spent on them.
    if (Status ok = checkLimits(parts->limits, ceiling); !ok) {
        return ok.error();
    }
    Result<SecretBytes> key = derivePassphraseKey(passphrase, parts->salt, parts->limits);
    if (!key) {
        return key.error();
    }
    // parseSealed has refused boxes shorter than the tag, so this cannot wrap; a box of 16 bytes
    // is an empty message.
    const std::size_t plainBytes = parts->box.size() - kMacBytes;
    Result<SecretBytes> plain = SecretBytes::allocate(plainBytes);
    if (!plain) {
        return plain.error();
    }
    const auto data = associatedData(parts->limits);
    unsigned long long length = 0;
    // The tag check fails alike for a wrong passphrase and for altered salt, limits, nonce or
    // ciphertext, so one message covers them all.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain->data(), &length, nullptr, parts->box.data(),
                                                   parts->box.size(), data.data(), data.size(), parts->nonce.data(),
                                                   key->data()) != 0) {
        return Error{std::string(kWrongPassphrase), ErrorKind::Format};
    }
    plain->resize(static_cast<std::size_t>(length));
    return plain;
}

} // namespace mirelith::seal
