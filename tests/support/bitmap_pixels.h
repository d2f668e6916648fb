#pragma once

#include "bmp/bitmap.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace mirelith::testing {

// Every pixel of the picture through Bitmap::pixel, top row first.
std::vector<ColorRef> pixelsOf(const Bitmap& picture);

// SHA-256 of the pixels as 8-bit R, G, B bytes, top row first: the form the corpus lists.
std::string rgbSha256(const Bitmap& picture);

// Whether the picture holds its pixels as Kind (FileBytes24, PagedFile24, DecodedColours).
template <typename Kind> bool holds(const Bitmap& picture) {
    return std::holds_alternative<Kind>(picture.storage());
}

// The file's own bytes a 24-bit picture holds; nothing for a picture held another way.
std::optional<std::vector<std::uint8_t>> heldFileBytes(const Bitmap& picture);

} // namespace mirelith::testing
