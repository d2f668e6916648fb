#pragma once

#include "bmp/bitmap.h"
#include "carrier/carrier_format.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mirelith {

// A corner that holds the carrier header's pixels whatever the picture's height: they run down
// the first column, or across the first columns of a picture less than 19 pixels high.
inline constexpr std::int32_t kCarrierHeaderPixels =
    (carrier::kHeaderBits + carrier::kSlotsPerPixel - 1) / carrier::kSlotsPerPixel;
inline constexpr Corner kCarrierHeaderCorner{kCarrierHeaderPixels, kCarrierHeaderPixels};

// Stores the low bit of carrier slots 0..slots-1 of a width x height picture into bits, one
// pixel read per pixel. Slots past the picture are left as they are.
void readCarrierSlots(const Bitmap& picture, std::int32_t width, std::int32_t height, BitBuffer& bits,
                      std::int64_t slots);

// count characters decoded from bits, starting at character firstChar.
std::string decodeChars(const BitBuffer& bits, int firstChar, int count);

// Reads the header's slots of a width x height picture into bits and gives its count field, or
// nothing when the slots do not begin with "ScB". Slots the picture lacks keep their value.
std::optional<std::int32_t> carrierMessageLength(const Bitmap& picture, std::int32_t width, std::int32_t height,
                                                 BitBuffer& bits);
// The same for the whole picture, with slots it lacks read as 0.
std::optional<std::int32_t> carrierMessageLength(const Bitmap& picture);

} // namespace mirelith
