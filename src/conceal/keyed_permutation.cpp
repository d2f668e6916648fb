#include "conceal/keyed_permutation.h"

#include <sodium.h>

#include <algorithm>
#include <bit>
#include <cassert>

namespace mirelith::conceal {
namespace {

// Each round's table starts this many 64-byte keystream blocks after the last one's: room for
// 65,536 two-byte entries, the most a half of 32 bits indexes.
constexpr std::uint32_t kBlocksPerTable = 65536 * 2 / 64;

} // namespace

KeyedPermutation::KeyedPermutation(std::span<const std::uint8_t, 32> key, std::uint64_t size) : size_(size) {
    assert(size >= 2 && size <= kMaxSize);
    const int bits = std::max(2, static_cast<int>(std::bit_width(size - 1)));
    const int highBits = (bits + 1) / 2;
    lowBits_ = bits - highBits;
    lowMask_ = (std::uint32_t{1} << lowBits_) - 1;
    highMask_ = (std::uint32_t{1} << highBits) - 1;
    // Even rounds index by the low half, odd rounds by the high half, which is never narrower.
    const std::size_t entries = std::size_t{1} << highBits;
    const std::array<std::uint8_t, crypto_stream_chacha20_ietf_NONCEBYTES> nonce{};
    std::vector<std::uint8_t> stream(std::max<std::size_t>(entries * 2, 64));
    for (std::size_t round = 0; round < kRounds; ++round) {
        std::fill(stream.begin(), stream.end(), 0);
        crypto_stream_chacha20_ietf_xor_ic(stream.data(), stream.data(), stream.size(), nonce.data(),
                                           static_cast<std::uint32_t>(round) * kBlocksPerTable, key.data());
        std::vector<std::uint16_t>& table = tables_[round];
        table.resize(entries);
        for (std::size_t e = 0; e < entries; ++e) {
            table[e] = static_cast<std::uint16_t>(stream[2 * e] | (stream[2 * e + 1] << 8));
        }
    }
    sodium_memzero(stream.data(), stream.size());
}

} // namespace mirelith::conceal
