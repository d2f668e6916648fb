#pragma once

#include "bmp/bitmap.h"

#include <cstdint>

namespace mirelith {

// The pixel that holds carrier slots 3i..3i+2: pixels run down each column, columns from the left.
struct CarrierPixel {
    std::int32_t x;
    std::int32_t y;
};

constexpr CarrierPixel carrierPixel(std::int64_t index, std::int32_t height) {
    return {static_cast<std::int32_t>(index / height), static_cast<std::int32_t>(index % height)};
}

// Channel c (0 red, 1 green, 2 blue) of a colour.
constexpr std::uint32_t channelOf(ColorRef colour, int c) {
    return (colour >> (8 * c)) & 0xFFu;
}

} // namespace mirelith
