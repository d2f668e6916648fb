/*
 * Turns characters into one-bit slots and back, and writes and parses the header's count.
 * AppendCharBits and decodeChar share one bit order, lowest first, so decoding gives back the low
 * eight bits that were stored.
 */
#include "carrier/carrier_format.h"

#include <cstdio>
#include <limits>

namespace mirelith {

void AppendCharBits(BitBuffer& intBits, const std::int16_t& intCharCode, std::int32_t& lngNextSlot) {
    unsigned mask = 1;
    for (int bit = 0; bit < 8; ++bit) {
        // 'S' is 83, so its eight slots become 1, 1, 0, 0, 1, 0, 1, 0.
        intBits[static_cast<std::size_t>(lngNextSlot)] = (static_cast<unsigned>(intCharCode) & mask) != 0 ? 1 : 0;
        mask <<= 1;
        ++lngNextSlot;
    }
}

std::string carrierHeader(int messageChars) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", messageChars);
    return std::string(carrier::kHeaderTag) + digits;
}

std::uint8_t decodeChar(const BitBuffer& intBits, int firstSlot) {
    unsigned code = 0;
    for (int bit = 0; bit < 8; ++bit) {
        code += static_cast<unsigned>(intBits[static_cast<std::size_t>(firstSlot + bit)] & 1) << bit;
    }
    return static_cast<std::uint8_t>(code);
}

std::int32_t readLengthField(std::string_view field) {
    std::string kept;
    for (char c : field) {
        if (c != ' ' && c != '\t' && c != '\n') {
            kept.push_back(c);
        }
    }
    std::size_t i = 0;
    bool negative = false;
    if (i < kept.size() && (kept[i] == '+' || kept[i] == '-')) {
        negative = kept[i] == '-';
        ++i;
    }
    constexpr std::int64_t kCeiling = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (; i < kept.size() && kept[i] >= '0' && kept[i] <= '9'; ++i) {
        value = value * 10 + (kept[i] - '0');
        // Clamping after each digit keeps the next multiplication by ten far inside 64 bits
        // however long the field is, and lets the result, negated or not, fit 32 bits.
        if (value > kCeiling) {
            value = kCeiling;
        }
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::string cipherPathFor(std::string_view imagePath) {
    // "cat.bmp" becomes "catb.bmp"; a path shorter than four characters keeps nothing and gives
    // "b.bmp".
    const std::size_t keep = imagePath.size() >= 4 ? imagePath.size() - 4 : 0;
    return std::string(imagePath.substr(0, keep)) + "b.bmp";
}

} // namespace mirelith
