#include "conceal/keyed_permutation.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace mirelith::conceal {

KeyedPermutation::KeyedPermutation(std::span<const std::uint8_t, 32> key, std::uint64_t size) : size_(size) {
    assert(size >= 2 && size <= kMaxSize);
    const auto bits = std::max(2u, static_cast<unsigned>(std::bit_width(size - 1)));
    const unsigned highBits = (bits + 1) / 2;
    lowBits_ = bits - highBits;
    lowMask_ = (std::uint32_t{1} << lowBits_) - 1;
    highMask_ = static_cast<std::uint32_t>((std::uint64_t{1} << highBits) - 1);
    for (std::size_t round = 0; round < kRounds; ++round) {
        const std::uint8_t* word = key.data() + 4 * round;
        keys_[round] = static_cast<std::uint32_t>(word[0]) | static_cast<std::uint32_t>(word[1]) << 8 |
                       static_cast<std::uint32_t>(word[2]) << 16 | static_cast<std::uint32_t>(word[3]) << 24;
    }
}

namespace {

// One network step for each of count values, forward or back. With AVX2 eight values share a
// register and a multiply; the default build runs four.
template <bool Forward>
void networkMany(std::uint32_t* data, std::size_t count,
                 const std::array<std::uint32_t, KeyedPermutation::kRounds>& keys, unsigned lowBits,
                 std::uint32_t lowMask, std::uint32_t highMask) {
    // A local copy, which data cannot alias, so the keys stay in registers.
    const std::array<std::uint32_t, KeyedPermutation::kRounds> k = keys;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t left = data[i] >> lowBits, right = data[i] & lowMask;
        for (std::size_t step = 0; step < KeyedPermutation::kRounds; step += 2) {
            if constexpr (Forward) {
                left ^= KeyedPermutation::mix(right, k[step]) & highMask;
                right ^= KeyedPermutation::mix(left, k[step + 1]) & lowMask;
            } else {
                right ^= KeyedPermutation::mix(left, k[KeyedPermutation::kRounds - 1 - step]) & lowMask;
                left ^= KeyedPermutation::mix(right, k[KeyedPermutation::kRounds - 2 - step]) & highMask;
            }
        }
        data[i] = (left << lowBits) | right;
    }
}

[[gnu::target_clones("avx2", "default")]] void
forwardNetworkMany(std::uint32_t* data, std::size_t count,
                   const std::array<std::uint32_t, KeyedPermutation::kRounds>& keys, unsigned lowBits,
                   std::uint32_t lowMask, std::uint32_t highMask) {
    networkMany<true>(data, count, keys, lowBits, lowMask, highMask);
}

[[gnu::target_clones("avx2", "default")]] void
inverseNetworkMany(std::uint32_t* data, std::size_t count,
                   const std::array<std::uint32_t, KeyedPermutation::kRounds>& keys, unsigned lowBits,
                   std::uint32_t lowMask, std::uint32_t highMask) {
    networkMany<false>(data, count, keys, lowBits, lowMask, highMask);
}

} // namespace

void KeyedPermutation::walkMany(std::span<std::uint32_t> values, std::vector<std::uint32_t>& scratch,
                                bool forward) const {
    const auto step = [&](std::uint32_t* data, std::size_t count) {
        (forward ? forwardNetworkMany : inverseNetworkMany)(data, count, keys_, lowBits_, lowMask_, highMask_);
    };
    step(values.data(), values.size());
    // The walk: those that left the range go on together, packed, fewer each time. scratch
    // holds their places in values, then as many of their values.
    scratch.resize(2 * values.size());
    std::uint32_t* const places = scratch.data();
    std::uint32_t* const walking = scratch.data() + values.size();
    std::size_t outside = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        places[outside] = static_cast<std::uint32_t>(i);
        walking[outside] = values[i];
        outside += values[i] >= size_ ? 1u : 0u;
    }
    while (outside > 0) {
        step(walking, outside);
        std::size_t still = 0;
        for (std::size_t k = 0; k < outside; ++k) {
            values[places[k]] = walking[k];
            places[still] = places[k];
            walking[still] = walking[k];
            still += walking[k] >= size_ ? 1u : 0u;
        }
        outside = still;
    }
}

} // namespace mirelith::conceal
