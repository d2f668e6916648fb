#pragma once

#include "bmp/bitmap.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace mirelith::testing {

// The fields of a BMP file to build; the defaults give the headers of a 1x1 24-bit file with a
// 40-byte header, and no pixel data.
struct BmpFields {
    std::uint32_t headerSize = 40; // 12 writes the OS/2 core layout; others the info layout, zero-padded or cut
    std::int32_t width = 1;
    std::int32_t height = 1; // negative for top-down
    std::uint16_t planes = 1;
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::vector<ColorRef> palette;            // 3 bytes an entry after a 12-byte header, else 4
    std::vector<std::uint32_t> masks;         // inside the header from its byte 40 if it has room, else right after it
    std::size_t gapBeforePixels = 0;          // zero bytes between palette and pixels
    std::vector<std::uint8_t> pixels;         // the stored pixel data: packRows' output or an RLE stream
    std::vector<std::uint8_t> trailer;        // bytes after the pixels
    std::optional<std::uint32_t> pixelOffset; // bfOffBits; by default where the pixels start
    std::optional<std::uint32_t> fileSize;    // bfSize; by default the real size
};

// The bytes of a BMP file with exactly these fields.
std::vector<std::uint8_t> buildBmp(const BmpFields& fields);

// Stored pixel rows at bpp bits: value(x, y), y from the top, is a palette index (bpp <= 8), a
// pixel word (16, 32) or a ColorRef (24). Bottom row first unless topDown; rows padded to 4 bytes.
std::vector<std::uint8_t> packRows(std::int32_t width, std::int32_t height, unsigned bpp,
                                   const std::function<std::uint32_t(std::int32_t x, std::int32_t y)>& value,
                                   bool topDown = false);

// An uncompressed 24-bit file with a 40-byte header; colour(x, y) with y from the top.
std::vector<std::uint8_t> makeBmp24(std::int32_t width, std::int32_t height,
                                    const std::function<ColorRef(std::int32_t x, std::int32_t y)>& colour,
                                    bool topDown = false);

} // namespace mirelith::testing
