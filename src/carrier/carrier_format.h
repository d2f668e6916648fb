#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirelith {

// The hidden stream: "ScB" + four-digit count + message, eight bits a character, least
// significant bit first, one bit per colour channel, red/green/blue of each pixel, down each
// column, columns from the left.
namespace carrier {
constexpr std::string_view kHeaderTag = "ScB";
constexpr int kHeaderChars = 7;
constexpr int kHeaderBits = kHeaderChars * 8;
constexpr int kBufferSlots = 8001;
constexpr int kMaxStreamBits = 8000;
constexpr int kMaxMessageChars = 993;
constexpr int kSlotsPerPixel = 3;
} // namespace carrier

// intBits: one bit of the stream per slot, each 0 or 1.
using BitBuffer = std::array<std::int16_t, carrier::kBufferSlots>;

// Writes the eight low bits of intCharCode into slots lngNextSlot..lngNextSlot+7, least
// significant first, and advances lngNextSlot by 8. The caller keeps lngNextSlot + 7 <= 7999.
void AppendCharBits(BitBuffer& intBits, const std::int16_t& intCharCode, std::int32_t& lngNextSlot);

// "ScB" followed by n as four digits, zero-filled.
std::string carrierHeader(int messageChars);

// Stream length in bits for a message of n characters: 8 * (n + 7).
constexpr std::int64_t streamBits(std::int64_t messageChars) {
    return 8 * (messageChars + carrier::kHeaderChars);
}

// Carrier slots of a W x H picture: 3 * W * H, without overflow.
constexpr std::int64_t carrierCapacity(std::int32_t width, std::int32_t height) {
    return std::int64_t{carrier::kSlotsPerPixel} * width * height;
}

// The longest message Hide puts in a W x H picture: its stream must fit both the picture and
// the buffer.
constexpr int messageCapacity(std::int32_t width, std::int32_t height) {
    const std::int64_t chars = carrierCapacity(width, height) / 8 - carrier::kHeaderChars;
    return static_cast<int>(std::clamp<std::int64_t>(chars, 0, carrier::kMaxMessageChars));
}

// Whether a count field is a length Reveal reads: 0 to 993 characters.
constexpr bool messageLengthInRange(std::int32_t length) {
    return length >= 0 && length <= carrier::kMaxMessageChars;
}

// The code of the character built from slots first..first+7.
std::uint8_t decodeChar(const BitBuffer& intBits, int firstSlot);

// Reads the count field: blanks, tabs and line feeds anywhere are skipped, one sign may
// lead, then digits up to the first non-digit; no digit gives 0. Saturates far outside
// the range a count can take.
std::int32_t readLengthField(std::string_view field);

// New channel value carrying bit in its lowest bit.
constexpr std::uint32_t embedBit(std::uint32_t channel, std::int16_t bit) {
    return (channel & 254u) + static_cast<std::uint32_t>(bit);
}

// The cipher image path: all but the last four characters, then "b.bmp".
std::string cipherPathFor(std::string_view imagePath);

} // namespace mirelith
