/*
 * Does the layout's arithmetic: what a picture of a given size holds, which code a body gets and
 * which values carry the salt. Capacity and code choice count groups alike, so a body within the
 * capacity finds a code. SaltValues draws the salt's places in its constructor and keeps them in
 * drawn order and sorted.
 */
#include "conceal/concealed_layout.h"

#include "conceal/keyed_permutation.h"

#include <sodium.h>

#include <algorithm>

namespace mirelith::conceal {
namespace {

void appendLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

std::vector<std::uint8_t> contextAndSize(std::string_view context, std::int32_t width, std::int32_t height) {
    std::vector<std::uint8_t> out(context.begin(), context.end());
    appendLe32(out, static_cast<std::uint32_t>(width));
    appendLe32(out, static_cast<std::uint32_t>(height));
    return out;
}

constexpr std::uint64_t groupSlots(int codeBits) {
    return (std::uint64_t{1} << codeBits) - 1;
}

} // namespace

std::uint64_t valueCount(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    // The product fits 64 bits at the largest sizes, as 3 * (2^31 - 1)^2 is below 2^64.
    const std::uint64_t values =
        std::uint64_t{3} * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    return values < KeyedPermutation::kMaxSize ? values : 0;
}

std::uint64_t capacityBytes(std::int32_t width, std::int32_t height) {
    const std::uint64_t values = valueCount(width, height);
    if (values <= kSaltSlots + kHeaderSlots) {
        return 0;
    }
    // A 100 x 100 picture has 30000 values: 25696 remain for the body, 202 whole groups of 127, so
    // 1414 bits or 176 bytes, and 160 without the tag.
    const std::uint64_t groups = (values - kSaltSlots - kHeaderSlots) / groupSlots(kLeastCodeBits);
    const std::uint64_t bodyBytes = groups * kLeastCodeBits / 8;
    return bodyBytes > kMacBytes ? bodyBytes - kMacBytes : 0;
}

std::optional<int> codeBitsFor(std::uint64_t bodyBytes, std::uint64_t dataSlots) {
    if (dataSlots <= kHeaderSlots) {
        return std::nullopt;
    }
    const std::uint64_t room = dataSlots - kHeaderSlots;
    // Longest code first, for the fewest changes. With room for 25696 slots, a body of 176 bytes
    // needs 176 groups of 255 at 8 bits, too many, but 202 of 127 at 7 bits, which fit.
    for (int bits = kMostCodeBits; bits >= kLeastCodeBits; --bits) {
        const auto perGroup = static_cast<std::uint64_t>(bits);
        const std::uint64_t groups = (bodyBytes * 8 + perGroup - 1) / perGroup;
        if (groups * groupSlots(bits) <= room) {
            return bits;
        }
    }
    return std::nullopt;
}

std::vector<std::uint8_t> associatedData(std::int32_t width, std::int32_t height) {
    return contextAndSize(kDataContext, width, height);
}

std::array<std::uint8_t, 32> saltPermutationKey(std::int32_t width, std::int32_t height) {
    const std::vector<std::uint8_t> input = contextAndSize(kSaltContext, width, height);
    // The hash takes no key: the salt has to be found before the passphrase can give one.
    std::array<std::uint8_t, 32> key{};
    crypto_generichash(key.data(), key.size(), input.data(), input.size(), nullptr, 0);
    return key;
}

SaltValues::SaltValues(std::int32_t width, std::int32_t height) : inOrder_(kSaltSlots) {
    const KeyedPermutation permutation(saltPermutationKey(width, height), valueCount(width, height));
    for (std::uint32_t i = 0; i < kSaltSlots; ++i) {
        inOrder_[i] = permutation.forward(i);
    }
    sorted_ = inOrder_;
    std::sort(sorted_.begin(), sorted_.end());
}

bool SaltValues::contains(std::uint32_t value) const {
    return std::binary_search(sorted_.begin(), sorted_.end(), value);
}

std::uint32_t SaltValues::unrank(std::uint32_t rank) const {
    // The answer is rank plus the salt values below it: those whose own place among the other
    // values, sorted_[i] - i, is at or below rank. That place never falls along sorted_.
    std::size_t low = 0, high = sorted_.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        // With salt values 2 and 5, rank 2 passes 2 - 0 but not 5 - 1, so low ends at 1 and the
        // answer is 3.
        if (sorted_[middle] - middle <= rank) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return rank + static_cast<std::uint32_t>(low);
}

} // namespace mirelith::conceal
