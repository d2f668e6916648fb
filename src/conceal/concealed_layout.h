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
// - the 16-byte random salt lies in 128 values that a permutation keyed by the picture's size
//   alone chooses;
// - every other value is a data slot, in the order a permutation keyed from the passphrase
//   gives; slots 0..223 hold the 24-byte nonce and the encrypted 4-byte length, one bit each;
// - the rest of the ciphertext (the bytes and the tag) follows in groups of 2^p - 1 slots, each
//   group's Hamming syndrome p bits of it, so that one change carries up to p bits.
namespace mirelith::conceal {

inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::size_t kNonceBytes = 24;
inline constexpr std::size_t kLengthBytes = 4;
inline constexpr std::size_t kMacBytes = 16;
inline constexpr std::uint32_t kSaltSlots = kSaltBytes * 8;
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

// The salt's values in increasing order, and the data slots' numbering of the others: rank is a
// value's place among the values that are not the salt's.
class SaltValues {
public:
    SaltValues(std::int32_t width, std::int32_t height);

    // The value that holds bit `bit` of the salt.
    std::uint32_t valueOfBit(std::size_t bit) const { return byBit_[bit]; }
    std::span<const std::uint32_t> sorted() const { return sorted_; }
    bool contains(std::uint32_t value) const;
    // The value of rank r: the r-th value, from 0, that holds no salt bit.
    std::uint32_t unrank(std::uint32_t rank) const;

private:
    std::array<std::uint32_t, kSaltSlots> byBit_{};
    std::array<std::uint32_t, kSaltSlots> sorted_{};
};

} // namespace mirelith::conceal
