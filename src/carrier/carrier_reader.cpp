#include "carrier/carrier_reader.h"

#include "carrier/carrier_slots.h"

#include <algorithm>

namespace mirelith {

void readCarrierSlots(const Bitmap& picture, std::int32_t width, std::int32_t height, BitBuffer& bits,
                      std::int64_t slots) {
    // Pixels past the last stored slot cannot change the buffer, so they are not read.
    slots = std::min({slots, carrierCapacity(width, height), static_cast<std::int64_t>(bits.size())});
    // The pixels are known up front: ask for all of them before waiting on the first.
    const std::int64_t pixels = (slots + carrier::kSlotsPerPixel - 1) / carrier::kSlotsPerPixel;
    for (std::int32_t x = 0; height > 0 && static_cast<std::int64_t>(x) * height < pixels; ++x) {
        const std::int64_t left = pixels - static_cast<std::int64_t>(x) * height;
        picture.willReadColumn(x, 0, static_cast<std::int32_t>(std::min<std::int64_t>(left, height)));
    }
    std::int64_t k = 0;
    for (std::int64_t i = 0; k < slots; ++i) {
        const CarrierPixel at = carrierPixel(i, height);
        const ColorRef colour = picture.pixel(at.x, at.y);
        for (int c = 0; c < carrier::kSlotsPerPixel && k < slots; ++c) {
            bits[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(channelOf(colour, c) & 1u);
            ++k;
        }
    }
}

std::string decodeChars(const BitBuffer& bits, int firstChar, int count) {
    std::string text;
    text.reserve(static_cast<std::size_t>(std::max(count, 0)));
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
    BitBuffer bits{};
    return carrierMessageLength(picture, picture.width(), picture.height(), bits);
}

} // namespace mirelith
