#include "bmp/bmp_pixels.h"

#include <algorithm>
#include <bit>

namespace mirelith {
namespace {

// Rows are read in pieces of this many pixels, so a very wide row needs no buffer of its size.
// A multiple of 8, so that a piece of a packed row starts on a byte.
constexpr std::size_t kPiecePixels = std::size_t{1} << 16;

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

std::uint64_t storedRowStart(const BmpLayout& layout, std::size_t y) {
    const std::size_t row = layout.topDown ? y : static_cast<std::size_t>(layout.height) - 1 - y;
    return layout.pixelOffset + std::uint64_t{row} * layout.stride;
}

// Reads the corner's part of each of its rows, a piece at a time, and hands each piece to
// decode(bytes, out, count): the stored bytes of count pixels and where their colours go.
template <typename DecodePiece>
Result<std::vector<ColorRef>> decodeRows(ByteSource& file, const BmpLayout& layout, Corner corner, DecodePiece decode) {
    const std::size_t columns = static_cast<std::size_t>(corner.columns);
    const std::size_t rows = static_cast<std::size_t>(corner.rows);
    const unsigned bpp = layout.bitsPerPixel;
    std::vector<ColorRef> colours(columns * rows);
    std::vector<std::uint8_t> piece((std::min(columns, kPiecePixels) * bpp + 7) / 8);
    for (std::size_t y = 0; y < rows; ++y) {
        for (std::size_t x = 0; x < columns; x += kPiecePixels) {
            const std::size_t count = std::min(kPiecePixels, columns - x);
            const std::span<std::uint8_t> bytes = std::span(piece).first((count * bpp + 7) / 8);
            if (file.read(storedRowStart(layout, y) + x * bpp / 8, bytes) < bytes.size()) {
                // parseBmpHeader saw these bytes in the file: it has shrunk since, or failed.
                return file.failure() ? *file.failure() : Error{"pixel data is truncated", ErrorKind::Format};
            }
            decode(bytes, colours.data() + y * columns + x, count);
        }
    }
    return colours;
}

} // namespace

std::vector<ColorRef> readPalette(std::span<const std::uint8_t> headers, const BmpLayout& layout) {
    std::vector<ColorRef> palette;
    palette.reserve(layout.paletteEntries);
    for (std::size_t i = 0; i < layout.paletteEntries; ++i) {
        const std::size_t at = layout.paletteOffset + i * layout.paletteEntrySize;
        if (at + layout.paletteEntrySize > headers.size()) {
            break; // the file shrank before its first bytes were read
        }
        palette.push_back(makeRgb(headers[at + 2], headers[at + 1], headers[at]));
    }
    return palette;
}

Result<std::vector<ColorRef>> decodeIndexed(ByteSource& file, const BmpLayout& layout, Corner corner,
                                            const std::vector<ColorRef>& palette) {
    const unsigned bpp = layout.bitsPerPixel;
    const unsigned perByte = 8 / bpp;
    const unsigned valueMask = (1u << bpp) - 1;
    return decodeRows(file, layout, corner, [&](std::span<const std::uint8_t> bytes, ColorRef* out, std::size_t count) {
        for (std::size_t x = 0; x < count; ++x) {
            // The leftmost pixel sits in the highest bits of its byte.
            const unsigned shift = 8 - bpp * (static_cast<unsigned>(x % perByte) + 1);
            const unsigned index = (unsigned{bytes[x / perByte]} >> shift) & valueMask;
            out[x] = index < palette.size() ? palette[index] : 0;
        }
    });
}

Result<std::vector<ColorRef>> decodeBitFields(ByteSource& file, const BmpLayout& layout, Corner corner) {
    const Channel red(layout.masks[0]);
    const Channel green(layout.masks[1]);
    const Channel blue(layout.masks[2]);
    const bool wide = layout.bitsPerPixel == 32;
    return decodeRows(file, layout, corner, [&](std::span<const std::uint8_t> bytes, ColorRef* out, std::size_t count) {
        for (std::size_t x = 0; x < count; ++x) {
            const std::uint32_t pixel = wide ? readU32(bytes, x * 4) : readU16(bytes, x * 2);
            out[x] = makeRgb(red(pixel), green(pixel), blue(pixel));
        }
    });
}

} // namespace mirelith
