#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace mirelith::conceal {

// A permutation of [0, size) chosen by a 32-byte key: an eight-round Feistel network over the
// least power of two that holds size, walked until it lands inside (cycle walking). Round i
// mixes one half with the key's word i by an integer hash and adds it to the other half by XOR.
// It needs no memory whatever the size, so a picture's positions are computed one at a time
// instead of held, and fast enough to trace every value of a large picture back to its slot.
//
// The round function is a keyed mixer, not a pseudorandom function: what rests on the key is
// only where the changes fall, which has to be unpredictable and even; the message's secrecy
// rests on its encryption.
class KeyedPermutation {
public:
    static constexpr std::size_t kRounds = 8;
    static constexpr std::uint64_t kMaxSize = std::uint64_t{1} << 32;

    // size in [2, kMaxSize].
    KeyedPermutation(std::span<const std::uint8_t, 32> key, std::uint64_t size);

    std::uint64_t size() const { return size_; }

    std::uint32_t forward(std::uint32_t index) const {
        std::uint32_t x = network(index);
        while (x >= size_) {
            x = network(x);
        }
        return x;
    }
    std::uint32_t inverse(std::uint32_t value) const {
        std::uint32_t x = inverseNetwork(value);
        while (x >= size_) {
            x = inverseNetwork(x);
        }
        return x;
    }
    // forward() and inverse() of each of values, in place. Many at once run far faster than one
    // by one: the rounds of different values share registers, and no branch waits on a value.
    void forwardMany(std::span<std::uint32_t> values, std::vector<std::uint32_t>& scratch) const {
        walkMany(values, scratch, true);
    }
    void inverseMany(std::span<std::uint32_t> values, std::vector<std::uint32_t>& scratch) const {
        walkMany(values, scratch, false);
    }

    // The round function: a 32-bit integer hash (low bias, after Wellons) of x and the round key.
    static constexpr std::uint32_t mix(std::uint32_t x, std::uint32_t roundKey) {
        x ^= roundKey;
        x ^= x >> 16;
        x *= 0x7feb352du;
        x ^= x >> 15;
        x *= 0x846ca68bu;
        x ^= x >> 16;
        return x;
    }

private:
    std::uint32_t network(std::uint32_t x) const {
        std::uint32_t left = x >> lowBits_, right = x & lowMask_;
        for (std::size_t round = 0; round < kRounds; round += 2) {
            left ^= mix(right, keys_[round]) & highMask_;
            right ^= mix(left, keys_[round + 1]) & lowMask_;
        }
        return (left << lowBits_) | right;
    }
    std::uint32_t inverseNetwork(std::uint32_t x) const {
        std::uint32_t left = x >> lowBits_, right = x & lowMask_;
        for (std::size_t round = kRounds; round > 0; round -= 2) {
            right ^= mix(left, keys_[round - 1]) & lowMask_;
            left ^= mix(right, keys_[round - 2]) & highMask_;
        }
        return (left << lowBits_) | right;
    }

    void walkMany(std::span<std::uint32_t> values, std::vector<std::uint32_t>& scratch, bool forward) const;

    std::uint64_t size_;
    unsigned lowBits_;
    std::uint32_t lowMask_;
    std::uint32_t highMask_;
    std::array<std::uint32_t, kRounds> keys_{};
};

} // namespace mirelith::conceal
