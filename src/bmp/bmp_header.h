#pragma once

#include "base/result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace mirelith {

// How the pixel data of a BMP file is stored.
enum class PixelCoding {
    Indexed,   // 1, 2, 4 or 8 bits per pixel, palette indices
    BitFields, // 16 or 32 bits per pixel, channels cut out by masks
    Rgb24,     // 24 bits per pixel, blue-green-red
    Rle8,
    Rle4,
};

// Everything the pixel decoders need, checked against the file's size.
struct BmpLayout {
    std::int32_t width = 0;
    std::int32_t height = 0; // rows, always positive
    bool topDown = false;
    std::uint16_t bitsPerPixel = 0;
    PixelCoding coding = PixelCoding::Rgb24;
    std::array<std::uint32_t, 3> masks{}; // red, green, blue for BitFields
    std::size_t paletteOffset = 0;
    std::size_t paletteEntries = 0; // already cut to what the file holds before the pixels
    std::size_t paletteEntrySize = 4;
    std::size_t pixelOffset = 0;
    std::size_t stride = 0; // bytes per stored row, uncompressed codings only
};

// Most pixels a picture may have; beyond it the colour buffer alone would pass 1 GiB.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

// Reads and checks the file and info headers, the masks and the palette's extent. Errors are
// prefixed by name.
Result<BmpLayout> parseBmpHeader(std::span<const std::uint8_t> file, std::string_view name);
// The same for a file of fileSize bytes of which file holds only the start (at least its headers).
Result<BmpLayout> parseBmpHeader(std::span<const std::uint8_t> file, std::uint64_t fileSize, std::string_view name);

inline std::uint16_t readU16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

inline std::uint32_t readU32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

} // namespace mirelith
