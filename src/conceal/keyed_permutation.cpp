#include "conceal/keyed_permutation.h"

#include <sodium.h>

#include <algorithm>
#include <bit>
#include <cassert>

namespace mirelith::conceal {

KeyedPermutation::KeyedPermutation(std::span<const std::uint8_t, 32> key, std::uint64_t size) : size_(size) {
    assert(size >= 2 && size <= kMaxSize);
    // The low part takes half the bits (at least one); the high part's count makes up the rest.
    shape_.lowBits = std::max(1u, static_cast<unsigned>(std::bit_width(size - 1)) / 2);
    shape_.lowMask = (std::uint32_t{1} << shape_.lowBits) - 1;
    shape_.highCount = static_cast<std::uint32_t>((size + shape_.lowMask) >> shape_.lowBits);
    for (std::size_t round = 0; round < kRounds; ++round) {
        const std::uint8_t* word = key.data() + 4 * round;
        shape_.keys[round] = static_cast<std::uint32_t>(word[0]) | static_cast<std::uint32_t>(word[1]) << 8 |
                             static_cast<std::uint32_t>(word[2]) << 16 | static_cast<std::uint32_t>(word[3]) << 24;
    }
}

KeyedPermutation::~KeyedPermutation() {
    sodium_memzero(shape_.keys.data(), sizeof shape_.keys);
}

namespace {

// One network step for each of count values, forward or back. With AVX2 eight values share a
// register and a multiply; the default build runs four.
[[gnu::target_clones("avx2", "default")]] void forwardNetworkMany(std::uint32_t* data, std::size_t count,
                                                                  KeyedPermutation::Shape shape) {
    for (std::size_t i = 0; i < count; ++i) {
        data[i] = KeyedPermutation::network(data[i], shape);
    }
}

[[gnu::target_clones("avx2", "default")]] void inverseNetworkMany(std::uint32_t* data, std::size_t count,
                                                                  KeyedPermutation::Shape shape) {
    for (std::size_t i = 0; i < count; ++i) {
        data[i] = KeyedPermutation::inverseNetwork(data[i], shape);
    }
}

} // namespace

void KeyedPermutation::walkMany(std::span<std::uint32_t> values, std::vector<std::uint32_t>& scratch,
                                bool forward) const {
    const auto step = [&](std::uint32_t* data, std::size_t count) {
        (forward ? forwardNetworkMany : inverseNetworkMany)(data, count, shape_);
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
