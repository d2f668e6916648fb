#pragma once

#include "base/result.h"
#include "bmp/bitmap.h"
#include "bmp/bmp_header.h"
#include "bmp/byte_source.h"

#include <cstdint>
#include <vector>

namespace mirelith {

// The most stream bytes an RLE picture of width x height can need: every operation that paints
// or skips pixels inside it moves on by at least one pixel for at most four bytes, and each row
// ends with two. Bytes past that are never read.
std::uint64_t rleStreamLimit(std::int32_t width, std::int32_t height);

// RLE8 or RLE4, with a layout that parseBmpHeader checked against the same file; the corner's
// columns * rows colours, top row first. Pixels the stream skips keep palette colour 0; runs
// past a row's end are cut. The stream ends with the file, or earlier where it says so.
Result<std::vector<ColorRef>> decodeRle(ByteSource& file, const BmpLayout& layout, Corner corner,
                                        const std::vector<ColorRef>& palette);

} // namespace mirelith
