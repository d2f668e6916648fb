#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// Where a concealed message lies in a W x H 24-bit picture. Its values are the picture's 3WH
// colour bytes, value 3(yW + x) + c for pixel (x, y) from the top left and c = 0 blue, 1 green,
// 2 red; only their lowest bits carry. Nothing in it can be read without the passphrase:
// - the 16-byte random salt lies in 16 groups of 255 values that a permutation keyed by the
//   picture's size alone chooses, each group's Hamming syndrome one byte of it, so that the
//   places anyone can compute hold about 16 changes among 4080 values, not 64 among 128;
// - every other value is a data slot, in the order a permutation keyed from the passphrase
//   gives; slots 0..223 hold the 24-byte nonce and the encrypted 4-byte length, one bit each;
// - the rest of the ciphertext (the bytes and the tag) follows in groups of 2^p - 1 slots, each
//   group's Hamming syndrome p bits of it, so that one change carries up to p bits.
namespace mirelith::conceal {

inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::size_t kNonceBytes = 24;
inline constexpr std::size_t kLengthBytes = 4;
inline constexpr std::size_t kMacBytes = 16;
// The salt's code: one byte a group of 255 values.
inline constexpr int kSaltCodeBits = 8;
inline constexpr std::uint32_t kSaltGroupValues = (1u << kSaltCodeBits) - 1;
inline constexpr std::uint32_t kSaltSlots = kSaltBytes * kSaltGroupValues;
inline constexpr std::uint32_t kHeaderSlots = (kNonceBytes + kLengthBytes) * 8;
// The shortest code: at the capacity bound one change in 127 values carries 7 bits.
inline constexpr int kLeastCodeBits = 7;
// The longest: beyond it a group costs more reading than its fewer changes are worth.
inline constexpr int kMostCodeBits = 12;

inline constexpr std::string_view kSaltContext = "mirelith concealed salt v1";
inline constexpr std::string_view kDataContext = "mirelith concealed v1";

// The values of a picture; 0 when it has none or more than a permutation spans.
std::uint64_t valueCount(std::int32_t width, std::int32_t height);

// The most bytes a picture conceals (the capacity bound); 0 when it conceals nothing.
std::uint64_t capacityBytes(std::int32_t width, std::int32_t height);

// The code of a body of bodyBytes (the bytes and the tag) in dataSlots data slots: the most bits
// per group that fit, none when even the shortest code does not.
std::optional<int> codeBitsFor(std::uint64_t bodyBytes, std::uint64_t dataSlots);

// The geometry and version, bound to the ciphertext: kDataContext, le32 width, le32 height.
std::vector<std::uint8_t> associatedData(std::int32_t width, std::int32_t height);

// The key of the salt's permutation, from the picture's size alone.
std::array<std::uint8_t, 32> saltPermutationKey(std::int32_t width, std::int32_t height);

// The salt's values, and the data slots' numbering of the others: rank is a value's place among
// the values that are not the salt's. Needs a picture of more than kSaltSlots values.
class SaltValues {
public:
    SaltValues(std::int32_t width, std::int32_t height);

    // The value in place t (0..254) of the group that carries salt byte `byte`.
    std::uint32_t valueOf(std::size_t byte, std::size_t t) const { return inOrder_[byte * kSaltGroupValues + t]; }
    std::span<const std::uint32_t> sorted() const { return sorted_; }
    bool contains(std::uint32_t value) const;
    // The value of rank r: the r-th value, from 0, that holds no salt bit.
    std::uint32_t unrank(std::uint32_t rank) const;

private:
    std::vector<std::uint32_t> inOrder_;
    std::vector<std::uint32_t> sorted_;
};

} // namespace mirelith::conceal
