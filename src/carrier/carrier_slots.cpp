/*
 * Splits a pixel count into one read hint per column: 25 pixels at height 10 ask for 10, 10 and 5.
 */
#include "carrier/carrier_slots.h"

namespace mirelith {

void prefetchCarrierPixels(const Bitmap& picture, std::int32_t height, std::int64_t pixels) {
    // Without the height check, a zero height would keep the product at 0 and the loop running.
    for (std::int32_t x = 0; height > 0 && static_cast<std::int64_t>(x) * height < pixels; ++x) {
        const std::int64_t left = pixels - static_cast<std::int64_t>(x) * height;
        picture.willReadColumn(x, 0, static_cast<std::int32_t>(std::min<std::int64_t>(left, height)));
    }
}

} // namespace mirelith
