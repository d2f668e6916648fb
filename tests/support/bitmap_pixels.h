#pragma once

#include "bmp/bitmap.h"

#include <string>
#include <vector>

namespace mirelith::testing {

// Every pixel of the picture through Bitmap::pixel, top row first.
std::vector<ColorRef> pixelsOf(const Bitmap& picture);

// SHA-256 of the pixels as 8-bit R, G, B bytes, top row first: the form the corpus lists.
std::string rgbSha256(const Bitmap& picture);

} // namespace mirelith::testing
