/*
 * Converts between the parts of a sealed message and its one-line text, and judges the derivation
 * limits that text carries. Formatting and parsing share one byte layout: salt at 0, limits at 16,
 * nonce at 18, box from 42 on. Parsing checks form only, so a caller must pass the parsed limits
 * through the limit check before deriving a key from them. No key or passphrase is handled here.
 */
#include "seal/sealed_format.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace mirelith::seal {
namespace {

constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL_NO_PADDING;

Error malformed(std::string_view why) {
    return Error{"not a sealed message: " + std::string(why), ErrorKind::Format};
}

bool isBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Decodes exactly the whole of text, so each text has one decoding and each byte string one
// text. libsodium refuses bits in the last character that no byte uses, but reads some bytes
// past 0x7f as letters, so the alphabet is checked here first.
std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text) {
    if (!std::all_of(text.begin(), text.end(), isBase64Char)) {
        return std::nullopt;
    }
    // Four characters give three bytes and a remainder gives at most two more, so the extra 3
    // covers it. The real length is set after decoding.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    // The null before the variant is the end pointer; without one, libsodium fails unless it
    // consumed the whole text.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr, kVariant) !=
        0) {
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

} // namespace

std::uint64_t memoryBytes(Limits limits) {
    // 1024 is 2^10, so an exponent of 54 would shift the bit out of 64 bits; 53 still fits, as
    // 2^63.
    if (limits.memoryLog2KiB >= 54) {
        return UINT64_MAX;
    }
    return std::uint64_t{1024} << limits.memoryLog2KiB;
}

// Each branch subtracts its unit's exponent, so the shift stays below 10 and the number below
// 1024: {10, 20} reads "10 passes over 1 GiB". From 30 up the power itself is printed, so any byte
// value can be described, even in a refusal.
std::string describeLimits(Limits limits) {
    std::string memory;
    const int log2 = limits.memoryLog2KiB;
    if (log2 < 10) {
        memory = std::to_string(1u << log2) + " KiB";
    } else if (log2 < 20) {
        memory = std::to_string(1u << (log2 - 10)) + " MiB";
    } else if (log2 < 30) {
        memory = std::to_string(1u << (log2 - 20)) + " GiB";
    } else {
        memory = "2^" + std::to_string(log2) + " KiB";
    }
    return std::to_string(limits.passes) + (limits.passes == 1 ? " pass over " : " passes over ") + memory;
}

Status checkLimits(Limits limits, Limits ceiling) {
    if (limits.passes < kLeastLimits.passes || limits.memoryLog2KiB < kLeastLimits.memoryLog2KiB) {
        return malformed("its key derivation limits (" + describeLimits(limits) + ") are under Argon2id's least");
    }
    // Passes and memory are capped separately: {11, 3} is refused under a ceiling of {10, 20}
    // although it needs far less memory.
    if (limits.passes > ceiling.passes || limits.memoryLog2KiB > ceiling.memoryLog2KiB) {
        return Error{"the sealed message asks for " + describeLimits(limits) + " to open, more than the " +
                         describeLimits(ceiling) + " allowed",
                     ErrorKind::Limit};
    }
    return Status::ok();
}

// Sealing and unsealing both rebuild these 7 bytes, so a text whose limits were altered fails
// authentication. Changing their order or content would make existing sealed texts impossible to
// open.
std::array<std::uint8_t, kSealTag.size() + kLimitBytes> associatedData(Limits limits) {
    std::array<std::uint8_t, kSealTag.size() + kLimitBytes> data{};
    std::memcpy(data.data(), kSealTag.data(), kSealTag.size());
    data[kSealTag.size()] = limits.passes;
    data[kSealTag.size() + 1] = limits.memoryLog2KiB;
    return data;
}

std::string formatSealed(const SealedParts& parts) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kSaltBytes + kLimitBytes + kNonceBytes + parts.box.size());
    bytes.insert(bytes.end(), parts.salt.begin(), parts.salt.end());
    bytes.push_back(parts.limits.passes);
    bytes.push_back(parts.limits.memoryLog2KiB);
    bytes.insert(bytes.end(), parts.nonce.begin(), parts.nonce.end());
    bytes.insert(bytes.end(), parts.box.begin(), parts.box.end());

    std::string text(kSealTag);
    // The encoded length includes a terminating NUL, which the resize below cuts off. An empty
    // message has 58 bytes, so 79 characters are reserved and 78 kept.
    std::string encoded(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), bytes.data(), bytes.size(), kVariant);
    encoded.resize(base64Chars(bytes.size()));
    return text + encoded;
}

Result<SealedParts> parseSealed(std::string_view text) {
    if (!hasSealTag(text)) {
        return malformed("it does not begin with \"" + std::string(kSealTag) + "\"");
    }
    // Nothing longer comes from a carrier, so nothing longer is worth a key derivation.
    if (text.size() > kMaxSealedChars) {
        return malformed("it is longer than " + std::to_string(kMaxSealedChars) + " characters");
    }
    const std::optional<std::vector<std::uint8_t>> bytes = fromBase64(text.substr(kSealTag.size()));
    if (!bytes) {
        return malformed("what follows its tag is not unpadded base64");
    }
    // This guarantees that the copies below stay in range and that the box holds at least its
    // 16-byte tag, on which unseal's subtraction relies.
    if (bytes->size() < kOverheadBytes) {
        return malformed("it is cut short");
    }
    SealedParts parts;
    auto at = bytes->begin();
    std::copy_n(at, kSaltBytes, parts.salt.begin());
    at += kSaltBytes;
    parts.limits = Limits{*at, *(at + 1)};
    at += kLimitBytes;
    std::copy_n(at, kNonceBytes, parts.nonce.begin());
    at += kNonceBytes;
    parts.box.assign(at, bytes->end());
    return parts;
}

bool hasSealTag(std::string_view text) {
    return text.substr(0, kSealTag.size()) == kSealTag;
}

// Reads the limits without needing the rest of the text: 24 characters after the tag decode to 18
// bytes, the last two being the limits. They are neither range-checked nor authenticated here.
std::optional<Limits> limitsOfPrefix(std::string_view text) {
    if (!hasSealTag(text) || text.size() < kLimitsPrefixChars) {
        return std::nullopt;
    }
    const std::optional<std::vector<std::uint8_t>> bytes =
        fromBase64(text.substr(kSealTag.size(), kLimitsPrefixChars - kSealTag.size()));
    if (!bytes || bytes->size() != kSaltBytes + kLimitBytes) {
        return std::nullopt;
    }
    return Limits{(*bytes)[kSaltBytes], (*bytes)[kSaltBytes + 1]};
}

} // namespace mirelith::seal
