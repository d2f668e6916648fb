#pragma once

#include "base/result.h"
#include "bmp/bitmap.h"
#include "bmp/bmp_header.h"
#include "bmp/byte_source.h"

#include <cstdint>
#include <span>
#include <vector>

namespace mirelith {

// The decoders below take a layout that parseBmpHeader checked against the same file and a
// corner inside the picture, and return the corner's columns * rows colours, top row first.
// They read only the bytes of those pixels. Errors carry no path.

// The palette's colours from the file's first bytes (headers holds at least the palette);
// entries the file does not hold are not invented.
std::vector<ColorRef> readPalette(std::span<const std::uint8_t> headers, const BmpLayout& layout);

// 1, 2, 4 or 8 bits per pixel. An index past the palette gives black.
Result<std::vector<ColorRef>> decodeIndexed(ByteSource& file, const BmpLayout& layout, Corner corner,
                                            const std::vector<ColorRef>& palette);

// 16 or 32 bits per pixel; each channel scaled to 8 bits, alpha dropped.
Result<std::vector<ColorRef>> decodeBitFields(ByteSource& file, const BmpLayout& layout, Corner corner);

} // namespace mirelith
