#include "bmp/bmp_pixels.h"

#include <bit>

namespace mirelith {
namespace {

// Cuts one channel out of a pixel and scales it to 0..255 as round(v * 255 / max).
class Channel {
public:
    explicit Channel(std::uint32_t mask)
        : mask_(mask), shift_(mask == 0 ? 0 : std::countr_zero(mask)), max_(mask >> shift_) {}

    std::uint32_t operator()(std::uint32_t pixel) const {
        if (max_ == 0) {
            return 0;
        }
        const std::uint64_t v = (pixel & mask_) >> shift_;
        return static_cast<std::uint32_t>((v * 510 + max_) / (2 * std::uint64_t{max_}));
    }

private:
    std::uint32_t mask_;
    int shift_;
    std::uint32_t max_;
};

std::size_t storedRowStart(const BmpLayout& layout, std::size_t y) {
    const std::size_t row = layout.topDown ? y : static_cast<std::size_t>(layout.height) - 1 - y;
    return layout.pixelOffset + row * layout.stride;
}

} // namespace

std::vector<ColorRef> readPalette(std::span<const std::uint8_t> file, const BmpLayout& layout) {
    std::vector<ColorRef> palette;
    palette.reserve(layout.paletteEntries);
    for (std::size_t i = 0; i < layout.paletteEntries; ++i) {
        const std::size_t at = layout.paletteOffset + i * layout.paletteEntrySize;
        palette.push_back(makeRgb(file[at + 2], file[at + 1], file[at]));
    }
    return palette;
}

std::vector<ColorRef> decodeIndexed(std::span<const std::uint8_t> file, const BmpLayout& layout,
                                    const std::vector<ColorRef>& palette) {
    const std::size_t width = static_cast<std::size_t>(layout.width);
    const std::size_t height = static_cast<std::size_t>(layout.height);
    const unsigned bpp = layout.bitsPerPixel;
    const unsigned perByte = 8 / bpp;
    const unsigned valueMask = (1u << bpp) - 1;
    std::vector<ColorRef> colours(width * height);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = file.data() + storedRowStart(layout, y);
        ColorRef* out = colours.data() + y * width;
        for (std::size_t x = 0; x < width; ++x) {
            // The leftmost pixel sits in the highest bits of its byte.
            const unsigned shift = 8 - bpp * (static_cast<unsigned>(x % perByte) + 1);
            const unsigned index = (static_cast<unsigned>(row[x / perByte]) >> shift) & valueMask;
            out[x] = index < palette.size() ? palette[index] : 0;
        }
    }
    return colours;
}

std::vector<ColorRef> decodeBitFields(std::span<const std::uint8_t> file, const BmpLayout& layout) {
    const std::size_t width = static_cast<std::size_t>(layout.width);
    const std::size_t height = static_cast<std::size_t>(layout.height);
    const Channel red(layout.masks[0]);
    const Channel green(layout.masks[1]);
    const Channel blue(layout.masks[2]);
    const bool wide = layout.bitsPerPixel == 32;
    std::vector<ColorRef> colours(width * height);
    for (std::size_t y = 0; y < height; ++y) {
        const std::span<const std::uint8_t> row = file.subspan(storedRowStart(layout, y));
        ColorRef* out = colours.data() + y * width;
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t pixel = wide ? readU32(row, x * 4) : readU16(row, x * 2);
            out[x] = makeRgb(red(pixel), green(pixel), blue(pixel));
        }
    }
    return colours;
}

} // namespace mirelith
