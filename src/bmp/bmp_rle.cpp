#include "bmp/bmp_rle.h"

#include <algorithm>

namespace mirelith {
namespace {

// Paints one stream row at a time; rows are counted from the bottom unless the file is top-down.
class RlePainter {
public:
    RlePainter(const BmpLayout& layout, const std::vector<ColorRef>& palette)
        : width_(static_cast<std::size_t>(layout.width)), height_(static_cast<std::size_t>(layout.height)),
          topDown_(layout.topDown), palette_(palette),
          colours_(width_ * height_, palette.empty() ? ColorRef{0} : palette[0]) {}

    bool done() const { return row_ >= height_; }

    // Pixels past the row's end are dropped, never wrapped into the next row.
    void put(unsigned index) {
        if (x_ < width_ && row_ < height_) {
            const std::size_t y = topDown_ ? row_ : height_ - 1 - row_;
            colours_[y * width_ + x_] = index < palette_.size() ? palette_[index] : 0;
        }
        ++x_;
    }
    void endLine() {
        x_ = 0;
        ++row_;
    }
    void move(unsigned right, unsigned up) {
        x_ += right;
        row_ += up;
    }

    std::vector<ColorRef> take() { return std::move(colours_); }

private:
    std::size_t width_;
    std::size_t height_;
    bool topDown_;
    const std::vector<ColorRef>& palette_;
    std::vector<ColorRef> colours_;
    // 64-bit so that a long stream of deltas cannot wrap them.
    std::uint64_t x_ = 0;
    std::uint64_t row_ = 0;
};

unsigned nibbleOrByte(bool four, unsigned byte, unsigned i) {
    if (!four) {
        return byte;
    }
    return i % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

} // namespace

std::vector<ColorRef> decodeRle(std::span<const std::uint8_t> file, const BmpLayout& layout,
                                const std::vector<ColorRef>& palette) {
    const bool four = layout.coding == PixelCoding::Rle4;
    RlePainter painter(layout, palette);
    std::size_t pos = layout.pixelOffset;
    const std::size_t end = file.size();

    while (!painter.done() && end - pos >= 2) {
        const unsigned count = file[pos];
        const unsigned value = file[pos + 1];
        pos += 2;
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i) {
                painter.put(nibbleOrByte(four, value, i));
            }
            continue;
        }
        if (value == 0) {
            painter.endLine();
            continue;
        }
        if (value == 1) {
            break;
        }
        if (value == 2) {
            if (end - pos < 2) {
                break;
            }
            painter.move(file[pos], file[pos + 1]);
            pos += 2;
            continue;
        }
        // Absolute run of `value` pixels; its bytes are padded to an even count.
        const std::size_t bytes = four ? (value + 1) / 2 : value;
        for (unsigned i = 0; i < value; ++i) {
            const std::size_t at = pos + (four ? i / 2 : i);
            if (at >= end) {
                break;
            }
            painter.put(nibbleOrByte(four, file[at], i));
        }
        pos = std::min(end, pos + bytes + (bytes & 1));
    }
    return painter.take();
}

} // namespace mirelith
