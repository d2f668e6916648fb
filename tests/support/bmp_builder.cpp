/*
 * Assembles BMP files in memory from loose fields without checking that they agree, so
 * inconsistent files can be built too. packRows turns a colour function into stored rows, buildBmp
 * lays out headers, masks, palette, gap, pixels and trailer in that order, and makeBmp24 joins the
 * two for the plain 24-bit case. The size and offset fields are filled in last, once the layout is
 * known, unless the caller sets them.
 */
#include "bmp_builder.h"

#include <algorithm>

namespace mirelith::testing {
namespace {

void putLe(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void appendLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    out.resize(out.size() + static_cast<std::size_t>(bytes));
    putLe(out, out.size() - static_cast<std::size_t>(bytes), value, bytes);
}

std::vector<std::uint8_t> infoHeader(const BmpFields& f, std::vector<std::uint32_t>& masksAfter) {
    // At least 124 bytes, so the fixed offsets below stay inside the buffer even for a header size
    // of 16; the resize at the end cuts it to the size asked for.
    std::vector<std::uint8_t> h(std::max<std::size_t>(f.headerSize, 124), 0);
    putLe(h, 0, f.headerSize, 4);
    if (f.headerSize == 12) {
        putLe(h, 4, static_cast<std::uint32_t>(f.width), 2);
        putLe(h, 6, static_cast<std::uint32_t>(f.height), 2);
        putLe(h, 8, f.planes, 2);
        putLe(h, 10, f.bitsPerPixel, 2);
        h.resize(12);
        masksAfter = f.masks;
        return h;
    }
    putLe(h, 4, static_cast<std::uint32_t>(f.width), 4);
    putLe(h, 8, static_cast<std::uint32_t>(f.height), 4);
    putLe(h, 12, f.planes, 2);
    putLe(h, 14, f.bitsPerPixel, 2);
    putLe(h, 16, f.compression, 4);
    putLe(h, 20, static_cast<std::uint32_t>(f.pixels.size()), 4);
    putLe(h, 32, f.coloursUsed, 4);
    // Three masks need a header of 52 bytes and four need 56, so a 40-byte header hands them back
    // through masksAfter instead.
    if (f.headerSize >= 40 + 4 * f.masks.size()) {
        for (std::size_t i = 0; i < f.masks.size(); ++i) {
            putLe(h, 40 + 4 * i, f.masks[i], 4);
        }
    } else {
        masksAfter = f.masks;
    }
    h.resize(f.headerSize);
    return h;
}

} // namespace

std::vector<std::uint8_t> buildBmp(const BmpFields& f) {
    std::vector<std::uint32_t> masksAfter;
    const std::vector<std::uint8_t> header = infoHeader(f, masksAfter);

    std::vector<std::uint8_t> out(14, 0);
    out[0] = 'B';
    out[1] = 'M';
    out.insert(out.end(), header.begin(), header.end());
    for (const std::uint32_t mask : masksAfter) {
        appendLe(out, mask, 4);
    }
    for (const ColorRef c : f.palette) {
        // The file stores blue first while a ColorRef has red in its low byte, hence the falling
        // shifts.
        out.push_back(static_cast<std::uint8_t>(c >> 16));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
        out.push_back(static_cast<std::uint8_t>(c));
        if (f.headerSize != 12) {
            out.push_back(0);
        }
    }
    out.resize(out.size() + f.gapBeforePixels, 0);
    const std::size_t pixelStart = out.size();
    out.insert(out.end(), f.pixels.begin(), f.pixels.end());
    out.insert(out.end(), f.trailer.begin(), f.trailer.end());
    // Both fields lie in the 14 bytes reserved above. With a 40-byte header and no masks, palette
    // or gap, the default pixel offset is 14 + 40 = 54.
    putLe(out, 2, f.fileSize.value_or(static_cast<std::uint32_t>(out.size())), 4);
    putLe(out, 10, f.pixelOffset.value_or(static_cast<std::uint32_t>(pixelStart)), 4);
    return out;
}

std::vector<std::uint8_t> packRows(std::int32_t width, std::int32_t height, unsigned bpp,
                                   const std::function<std::uint32_t(std::int32_t x, std::int32_t y)>& value,
                                   bool topDown) {
    // Rounds up to whole 32-bit units: width 3 at 24 bits is 72 bits, (72 + 31) / 32 = 3 units, so
    // 12 bytes.
    const std::size_t stride = (static_cast<std::size_t>(width) * bpp + 31) / 32 * 4;
    std::vector<std::uint8_t> out(stride * static_cast<std::size_t>(height), 0);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::int32_t stored = topDown ? y : height - 1 - y;
        std::uint8_t* row = out.data() + static_cast<std::size_t>(stored) * stride;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t v = value(x, y);
            const std::size_t bit = static_cast<std::size_t>(x) * bpp;
            if (bpp < 8) {
                // The leftmost pixel takes the highest bits of its byte: at 4 bits, x = 0 shifts
                // by 4 and x = 1 by 0. The OR needs the buffer to start zeroed.
                const unsigned shift = 8 - bpp - static_cast<unsigned>(bit % 8);
                row[bit / 8] |= static_cast<std::uint8_t>((v & ((1u << bpp) - 1)) << shift);
            } else if (bpp == 24) {
                row[bit / 8] = static_cast<std::uint8_t>(v >> 16);
                row[bit / 8 + 1] = static_cast<std::uint8_t>(v >> 8);
                row[bit / 8 + 2] = static_cast<std::uint8_t>(v);
            } else {
                for (unsigned i = 0; i < bpp / 8; ++i) {
                    row[bit / 8 + i] = static_cast<std::uint8_t>(v >> (8 * i));
                }
            }
        }
    }
    return out;
}

std::vector<std::uint8_t> makeBmp24(std::int32_t width, std::int32_t height,
                                    const std::function<ColorRef(std::int32_t x, std::int32_t y)>& colour,
                                    bool topDown) {
    BmpFields f;
    f.width = width;
    // The sign tells a reader the row order, so it must agree with the topDown given to packRows.
    f.height = topDown ? -height : height;
    f.pixels = packRows(width, height, 24, colour, topDown);
    return buildBmp(f);
}

} // namespace mirelith::testing
