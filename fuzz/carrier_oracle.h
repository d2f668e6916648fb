#pragma once

#include "bmp/bitmap.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mirelith::fuzz {

// Where carrier slot k lives, worked out the long way: pixel k / 3 counted down each column,
// columns from the left; channel k % 3 is red, green, blue.
struct SlotPlace {
    std::int32_t x;
    std::int32_t y;
    int channel;
};

inline SlotPlace slotPlace(std::size_t slot, std::int32_t height) {
    const std::size_t pixel = slot / 3;
    return {static_cast<std::int32_t>(pixel / static_cast<std::size_t>(height)),
            static_cast<std::int32_t>(pixel % static_cast<std::size_t>(height)), static_cast<int>(slot % 3)};
}

inline unsigned channelValue(ColorRef colour, int channel) {
    return (colour >> (8 * channel)) & 0xFFu;
}

// The low bits of the first slots carrier slots; slots the picture lacks read as 0.
inline std::vector<int> carrierBitsOf(const Bitmap& picture, std::size_t slots) {
    std::vector<int> bits(slots, 0);
    const std::size_t capacity =
        3 * static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(picture.height());
    for (std::size_t k = 0; k < slots && k < capacity; ++k) {
        const SlotPlace at = slotPlace(k, picture.height());
        bits[k] = static_cast<int>(channelValue(picture.pixel(at.x, at.y), at.channel) & 1u);
    }
    return bits;
}

// count characters of eight bits each, least significant first, from character first on.
inline std::string charsOf(const std::vector<int>& bits, std::size_t first, std::size_t count) {
    std::string text;
    for (std::size_t i = first; i < first + count && (i + 1) * 8 <= bits.size(); ++i) {
        unsigned code = 0;
        for (unsigned b = 0; b < 8; ++b) {
            code |= static_cast<unsigned>(bits[i * 8 + b]) << b;
        }
        text.push_back(static_cast<char>(code));
    }
    return text;
}

} // namespace mirelith::fuzz
