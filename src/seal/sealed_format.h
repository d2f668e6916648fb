#pragma once

#include "base/result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The sealed text: "mls1:" and then, in unpadded base64 on one line, the salt, the key
// derivation's limits, the nonce, the ciphertext and its tag. Every character is printable
// ASCII, so it travels as an ordinary message; the tag is lower case, which no upper-cased or
// enciphered message of the window can begin with.
namespace mirelith::seal {

inline constexpr std::string_view kSealTag = "mls1:";
inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::size_t kLimitBytes = 2;
inline constexpr std::size_t kNonceBytes = 24;
inline constexpr std::size_t kMacBytes = 16;
inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kOverheadBytes = kSaltBytes + kLimitBytes + kNonceBytes + kMacBytes;

// Characters of unpadded base64 for bytes.
constexpr std::size_t base64Chars(std::size_t bytes) {
    return bytes / 3 * 4 + (bytes % 3 == 0 ? 0 : bytes % 3 + 1);
}
// Characters of the sealed text of plainBytes bytes.
constexpr std::size_t sealedChars(std::size_t plainBytes) {
    return kSealTag.size() + base64Chars(kOverheadBytes + plainBytes);
}

// The longest message a carrier holds, and so the longest sealed text.
inline constexpr std::size_t kMaxSealedChars = 993;
// The longest text that seals into kMaxSealedChars.
inline constexpr std::size_t kMaxPlainBytes = 683;
static_assert(sealedChars(kMaxPlainBytes) <= kMaxSealedChars && sealedChars(kMaxPlainBytes + 1) > kMaxSealedChars);

// The cost of Argon2id: passes over memory, the memory given as a power of two of KiB.
struct Limits {
    std::uint8_t passes = 0;
    std::uint8_t memoryLog2KiB = 0;
    friend bool operator==(const Limits&, const Limits&) = default;
};
// 3 passes over 256 MiB, about 0.6 s on the machine this was tuned on.
inline constexpr Limits kDefaultLimits{3, 18};
// Argon2id's floor: one pass over 8 KiB.
inline constexpr Limits kLeastLimits{1, 3};
// The most an unseal spends on a text it was given: 10 passes over 1 GiB.
inline constexpr Limits kMostLimits{10, 20};

// Memory in bytes; saturates for exponents no valid text has.
std::uint64_t memoryBytes(Limits limits);
// "3 passes over 256 MiB".
std::string describeLimits(Limits limits);
// Refuses limits under Argon2id's floor (Format) or over ceiling (Limit).
Status checkLimits(Limits limits, Limits ceiling);

struct SealedParts {
    std::array<std::uint8_t, kSaltBytes> salt{};
    Limits limits;
    std::array<std::uint8_t, kNonceBytes> nonce{};
    std::vector<std::uint8_t> box; // ciphertext, then its tag
};

// What the ciphertext's tag also covers: the version tag and the limits.
std::array<std::uint8_t, kSealTag.size() + kLimitBytes> associatedData(Limits limits);

std::string formatSealed(const SealedParts& parts);
// Splits a sealed text; anything but the exact form is a Format error.
Result<SealedParts> parseSealed(std::string_view text);

// Whether text begins with the version tag.
bool hasSealTag(std::string_view text);
// Characters from the start of a sealed text that hold its limits.
inline constexpr std::size_t kLimitsPrefixChars = kSealTag.size() + base64Chars(kSaltBytes + kLimitBytes);
static_assert((kSaltBytes + kLimitBytes) % 3 == 0, "the limits end on a whole base64 group");
// The limits at the start of text, when it begins with the tag and its first
// kLimitsPrefixChars characters are there and are base64.
std::optional<Limits> limitsOfPrefix(std::string_view text);

} // namespace mirelith::seal
