#pragma once

#include "bmp/bitmap.h"
#include "carrier/carrier_format.h"

#include <algorithm>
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

// Asks a paged picture for the first `pixels` carrier pixels of a picture `height` high, column by
// column, so that their reads overlap instead of each waiting on the disk in turn.
void prefetchCarrierPixels(const Bitmap& picture, std::int32_t height, std::int64_t pixels);

// Visits, in slot order, the pixels of a width x height picture that hold carrier slots
// 0..slots-1 (slots past the picture are dropped), after asking for all of them up front.
// visit(at, firstSlot, count) handles slots firstSlot..firstSlot+count-1, channels 0..count-1 of
// the pixel at `at`; when it returns false the walk stops there and returns false.
template <typename Visit>
bool walkCarrierSlots(const Bitmap& picture, std::int32_t width, std::int32_t height, std::int64_t slots,
                      Visit&& visit) {
    if (width <= 0 || height <= 0) {
        return true;
    }
    slots = std::min(slots, carrierCapacity(width, height));
    const std::int64_t pixels = (slots + carrier::kSlotsPerPixel - 1) / carrier::kSlotsPerPixel;
    prefetchCarrierPixels(picture, height, pixels);
    for (std::int64_t i = 0; i < pixels; ++i) {
        const std::int64_t first = i * carrier::kSlotsPerPixel;
        const int count = static_cast<int>(std::min<std::int64_t>(carrier::kSlotsPerPixel, slots - first));
        if (!visit(carrierPixel(i, height), first, count)) {
            return false;
        }
    }
    return true;
}

} // namespace mirelith
