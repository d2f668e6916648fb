// Any passphrase and text: unseal refuses an empty passphrase as Usage and anything else with a Format
// or Limit error and a message, or opens only a text in the sealed form, whose one encoding is the text
// itself and which seals again to the same text. The ceiling is Argon2id's least, so no input costs
// more than an 8 KiB derivation.
#include "fuzz_check.h"
#include "seal/sealed_format.h"
#include "seal/sealing.h"
#include "seal/secret_bytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace mirelith;
using namespace mirelith::seal;

constexpr std::string_view kMalformed = "not a sealed message: ";

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// parseSealed, limitsOfPrefix and hasSealTag on any text, and how they must agree.
Result<SealedParts> checkFormat(std::string_view text) {
    Result<SealedParts> parts = parseSealed(text);
    const std::optional<Limits> prefixLimits = limitsOfPrefix(text);
    if (prefixLimits) {
        FUZZ_CHECK(hasSealTag(text));
        // Only the first characters count, so a longer text says the same as its start.
        FUZZ_CHECK(limitsOfPrefix(text.substr(0, kLimitsPrefixChars)) == prefixLimits);
    }
    if (!parts) {
        FUZZ_CHECK(parts.kind() == ErrorKind::Format);
        FUZZ_CHECK(startsWith(parts.message(), kMalformed) && parts.message().size() > kMalformed.size());
        return parts;
    }
    FUZZ_CHECK(hasSealTag(text));
    FUZZ_CHECK(prefixLimits == parts->limits);
    FUZZ_CHECK(parts->box.size() >= kMacBytes);
    FUZZ_CHECK(text.size() == sealedChars(parts->box.size() - kMacBytes));
    // One text per byte string: no padding, stray bits or second spelling gets through.
    FUZZ_CHECK(formatSealed(parts.value()) == text);
    return parts;
}

} // namespace

// Input: the passphrase's length, the passphrase, then the sealed text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t passphraseLength = std::min<std::size_t>(data[0], size - 1);
    const std::string_view passphraseText(reinterpret_cast<const char*>(data + 1), passphraseLength);
    const std::string_view text(reinterpret_cast<const char*>(data + 1 + passphraseLength),
                                size - 1 - passphraseLength);

    const Result<SealedParts> parts = checkFormat(text);

    Result<SecretBytes> passphrase = SecretBytes::copyOf(passphraseText);
    FUZZ_CHECK(passphrase);
    const Result<SecretBytes> opened = unseal(text, passphrase.value(), kLeastLimits);
    if (passphraseText.empty()) {
        FUZZ_CHECK(!opened && opened.kind() == ErrorKind::Usage && !opened.message().empty());
        return 0;
    }
    if (!opened) {
        FUZZ_CHECK(opened.kind() == ErrorKind::Format || opened.kind() == ErrorKind::Limit);
        FUZZ_CHECK(!opened.message().empty());
        if (!parts) {
            // Refused for its form, and for nothing else.
            FUZZ_CHECK(opened.message() == parts.message());
        } else if (Status allowed = checkLimits(parts->limits, kLeastLimits); !allowed) {
            FUZZ_CHECK(opened.kind() == allowed.kind() && opened.message() == allowed.message());
        } else {
            FUZZ_CHECK(opened.kind() == ErrorKind::Format && opened.message() == kWrongPassphrase);
        }
        return 0;
    }

    FUZZ_CHECK(parts);
    FUZZ_CHECK(parts->limits == kLeastLimits);
    FUZZ_CHECK(opened->size() == parts->box.size() - kMacBytes);
    const Result<std::string> again =
        detail::sealWith(opened->view(), passphrase.value(), parts->limits, parts->salt, parts->nonce);
    FUZZ_CHECK(again);
    FUZZ_CHECK(again.value() == text);
    return 0;
}
