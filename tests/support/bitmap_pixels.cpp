/*
 * Reads pictures back for comparison: the colours come through Bitmap::pixel and the digest is
 * built from those colours, so neither depends on how the picture stores its pixels, while the raw
 * bytes come only from FileBytes24 storage.
 */
#include "bitmap_pixels.h"

#include "sha256.h"

#include <cstdint>

namespace mirelith::testing {

std::vector<ColorRef> pixelsOf(const Bitmap& picture) {
    std::vector<ColorRef> out;
    out.reserve(static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(picture.height()));
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        for (std::int32_t x = 0; x < picture.width(); ++x) {
            out.push_back(picture.pixel(x, y));
        }
    }
    return out;
}

std::string rgbSha256(const Bitmap& picture) {
    std::vector<std::uint8_t> rgb;
    for (const ColorRef c : pixelsOf(picture)) {
        // A ColorRef keeps red in its low byte, so 0x00332211 goes into the digest as 11 22 33.
        rgb.push_back(static_cast<std::uint8_t>(c));
        rgb.push_back(static_cast<std::uint8_t>(c >> 8));
        rgb.push_back(static_cast<std::uint8_t>(c >> 16));
    }
    return sha256Hex(rgb);
}

std::optional<std::vector<std::uint8_t>> heldFileBytes(const Bitmap& picture) {
    if (const auto* held = std::get_if<FileBytes24>(&picture.storage())) {
        return held->bytes;
    }
    return std::nullopt;
}

} // namespace mirelith::testing
