#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace mirelith::conceal {

// A permutation of [0, size) chosen by a 32-byte key: an eight-round Feistel network on pairs
// (high, low), x = high * 2^lowBits + low, with low below 2^lowBits and high below the least
// count that makes the pairs cover size. Even rounds add a keyed mix of high to low by XOR, odd
// rounds a keyed mix of low to high modulo that count, so the network's domain exceeds size by
// less than 2^lowBits and the walk back into range (cycle walking) is almost never needed. It
// needs no memory whatever the size, so a picture's positions are computed one at a time, fast
// enough to trace every value of a large picture back to its slot.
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
    // The round keys are wiped: they are where a message lies.
    ~KeyedPermutation();
    KeyedPermutation(const KeyedPermutation&) = delete;
    KeyedPermutation& operator=(const KeyedPermutation&) = delete;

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
    // h scaled into [0, count).
    static constexpr std::uint32_t below(std::uint32_t h, std::uint32_t count) {
        return static_cast<std::uint32_t>((std::uint64_t{h} * count) >> 32);
    }

    struct Shape {
        unsigned lowBits;
        std::uint32_t lowMask;
        std::uint32_t highCount;
        std::array<std::uint32_t, kRounds> keys;
    };

    static std::uint32_t network(std::uint32_t x, const Shape& s) {
        std::uint32_t low = x & s.lowMask, high = x >> s.lowBits;
        for (std::size_t round = 0; round < kRounds; round += 2) {
            low ^= mix(high, s.keys[round]) & s.lowMask;
            high += below(mix(low, s.keys[round + 1]), s.highCount);
            high -= high >= s.highCount ? s.highCount : 0;
        }
        return (high << s.lowBits) | low;
    }
    static std::uint32_t inverseNetwork(std::uint32_t x, const Shape& s) {
        std::uint32_t low = x & s.lowMask, high = x >> s.lowBits;
        for (std::size_t round = kRounds; round > 0; round -= 2) {
            const std::uint32_t step = below(mix(low, s.keys[round - 1]), s.highCount);
            high += high < step ? s.highCount - step : 0u - step;
            low ^= mix(high, s.keys[round - 2]) & s.lowMask;
        }
        return (high << s.lowBits) | low;
    }

private:
    std::uint32_t network(std::uint32_t x) const { return network(x, shape_); }
    std::uint32_t inverseNetwork(std::uint32_t x) const { return inverseNetwork(x, shape_); }
    void walkMany(std::span<std::uint32_t> values, std::vector<std::uint32_t>& scratch, bool forward) const;

    std::uint64_t size_;
    Shape shape_{};
};

} // namespace mirelith::conceal
