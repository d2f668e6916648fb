#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace mirelith::conceal {

// A permutation of [0, size) chosen by a 32-byte key: an eight-round Feistel network over the
// least power of two that holds size, its round functions tables of ChaCha20 keystream, walked
// until it lands inside. It needs a fixed amount of memory whatever the size, so a picture's
// positions are computed one at a time instead of held.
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

private:
    std::uint32_t network(std::uint32_t x) const {
        std::uint32_t left = x >> lowBits_, right = x & lowMask_;
        for (std::size_t round = 0; round < kRounds; round += 2) {
            left ^= tables_[round][right] & highMask_;
            right ^= tables_[round + 1][left] & lowMask_;
        }
        return (left << lowBits_) | right;
    }
    std::uint32_t inverseNetwork(std::uint32_t x) const {
        std::uint32_t left = x >> lowBits_, right = x & lowMask_;
        for (std::size_t round = kRounds; round > 0; round -= 2) {
            right ^= tables_[round - 1][left] & lowMask_;
            left ^= tables_[round - 2][right] & highMask_;
        }
        return (left << lowBits_) | right;
    }

    std::uint64_t size_;
    int lowBits_;
    std::uint32_t lowMask_;
    std::uint32_t highMask_;
    std::array<std::vector<std::uint16_t>, kRounds> tables_;
};

} // namespace mirelith::conceal
