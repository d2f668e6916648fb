/*
 * Recovers the hidden stream in two steps: the low bits of the colour channels go into a slot
 * buffer, then each group of eight slots becomes a character. The length lookup reads just the 56
 * header slots, so a picture without the tag is ruled out before any message slots are read.
 */
#include "carrier/carrier_reader.h"

#include "carrier/carrier_slots.h"

#include <algorithm>

namespace mirelith {

void readCarrierSlots(const Bitmap& picture, std::int32_t width, std::int32_t height, BitBuffer& bits,
                      std::int64_t slots) {
    // Pixels past the last stored slot cannot change the buffer, so they are not read.
    slots = std::min(slots, static_cast<std::int64_t>(bits.size()));
    walkCarrierSlots(picture, width, height, slots, [&](CarrierPixel at, std::int64_t first, int count) {
        const ColorRef colour = picture.pixel(at.x, at.y);
        for (int c = 0; c < count; ++c) {
            bits[static_cast<std::size_t>(first + c)] = static_cast<std::int16_t>(channelOf(colour, c) & 1u);
        }
        return true;
    });
}

std::string decodeChars(const BitBuffer& bits, int firstChar, int count) {
    std::string text;
    text.reserve(static_cast<std::size_t>(std::max(count, 0)));
    // Stops at the last whole character the buffer holds: 8001 slots give 1000 characters with one
    // slot left over, so a larger count yields a shorter text.
    for (int i = 0; i < count && (firstChar + i + 1) * 8 <= static_cast<int>(bits.size()); ++i) {
        text.push_back(static_cast<char>(decodeChar(bits, (firstChar + i) * 8)));
    }
    return text;
}

std::optional<std::int32_t> carrierMessageLength(const Bitmap& picture, std::int32_t width, std::int32_t height,
                                                 BitBuffer& bits) {
    readCarrierSlots(picture, width, height, bits, carrier::kHeaderBits);
    const std::string header = decodeChars(bits, 0, carrier::kHeaderChars);
    if (header.compare(0, carrier::kHeaderTag.size(), carrier::kHeaderTag) != 0) {
        return std::nullopt;
    }
    return readLengthField(std::string_view(header).substr(carrier::kHeaderTag.size()));
}

std::optional<std::int32_t> carrierMessageLength(const Bitmap& picture) {
    // Zeroed because slots that a small picture lacks are never written, and decoding still reads
    // all 56.
    BitBuffer bits{};
    return carrierMessageLength(picture, picture.width(), picture.height(), bits);
}

} // namespace mirelith
