#pragma once

#include "bmp/bitmap.h"
#include "bmp/bmp_header.h"

#include <cstdint>
#include <span>
#include <vector>

namespace mirelith {

// The decoders below take a layout that parseBmpHeader checked against the same file, and
// return width * height colours, top row first.

// The palette's colours; entries the file does not hold are not invented.
std::vector<ColorRef> readPalette(std::span<const std::uint8_t> file, const BmpLayout& layout);

// 1, 2, 4 or 8 bits per pixel. An index past the palette gives black.
std::vector<ColorRef> decodeIndexed(std::span<const std::uint8_t> file, const BmpLayout& layout,
                                    const std::vector<ColorRef>& palette);

// 16 or 32 bits per pixel; each channel scaled to 8 bits, alpha dropped.
std::vector<ColorRef> decodeBitFields(std::span<const std::uint8_t> file, const BmpLayout& layout);

} // namespace mirelith
