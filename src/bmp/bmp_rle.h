#pragma once

#include "bmp/bitmap.h"
#include "bmp/bmp_header.h"

#include <cstdint>
#include <span>
#include <vector>

namespace mirelith {

// RLE8 or RLE4, with a layout that parseBmpHeader checked against the same file; width * height
// colours, top row first. Pixels the stream skips keep palette colour 0; runs past a row's end are cut.
std::vector<ColorRef> decodeRle(std::span<const std::uint8_t> file, const BmpLayout& layout,
                                const std::vector<ColorRef>& palette);

} // namespace mirelith
