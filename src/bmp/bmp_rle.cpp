#include "bmp/bmp_rle.h"

#include <algorithm>

namespace mirelith {
namespace {

// Paints one stream row at a time; rows are counted from the bottom unless the file is top-down.
// Only pixels inside the corner are kept.
class RlePainter {
public:
    RlePainter(const BmpLayout& layout, Corner corner, const std::vector<ColorRef>& palette)
        : height_(static_cast<std::uint64_t>(layout.height)), columns_(static_cast<std::uint64_t>(corner.columns)),
          rows_(static_cast<std::uint64_t>(corner.rows)), topDown_(layout.topDown), palette_(palette),
          colours_(static_cast<std::size_t>(columns_ * rows_), palette.empty() ? ColorRef{0} : palette[0]) {}

    // No pixel still to come can land in the corner.
    bool done() const { return row_ >= (topDown_ ? rows_ : height_); }

    // count pixels of index; pixels past the row's end are dropped, never wrapped into the next row.
    void run(std::uint64_t count, unsigned index) {
        ColorRef* out = rowInCorner();
        if (out != nullptr) {
            const ColorRef colour = colourOf(index);
            for (std::uint64_t x = x_; x < std::min(x_ + count, columns_); ++x) {
                out[x] = colour;
            }
        }
        x_ += count;
    }
    // count pixels whose indices alternate between two nibbles, high first.
    void alternating(std::uint64_t count, unsigned high, unsigned low) {
        ColorRef* out = rowInCorner();
        if (out != nullptr) {
            const ColorRef colours[2] = {colourOf(high), colourOf(low)};
            for (std::uint64_t i = 0; i < count && x_ + i < columns_; ++i) {
                out[x_ + i] = colours[i % 2];
            }
        }
        x_ += count;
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
    ColorRef colourOf(unsigned index) const { return index < palette_.size() ? palette_[index] : 0; }
    // The corner's colours of the row being painted; null when it lies outside the corner.
    ColorRef* rowInCorner() {
        if (row_ >= height_ || x_ >= columns_) {
            return nullptr;
        }
        const std::uint64_t y = topDown_ ? row_ : height_ - 1 - row_;
        return y < rows_ ? colours_.data() + y * columns_ : nullptr;
    }

    std::uint64_t height_;
    std::uint64_t columns_;
    std::uint64_t rows_;
    bool topDown_;
    const std::vector<ColorRef>& palette_;
    std::vector<ColorRef> colours_;
    // 64-bit so that a long stream of deltas cannot wrap them.
    std::uint64_t x_ = 0;
    std::uint64_t row_ = 0;
};

} // namespace

std::uint64_t rleStreamLimit(std::int32_t width, std::int32_t height) {
    const auto rows = static_cast<std::uint64_t>(height);
    return 4 * static_cast<std::uint64_t>(width) * rows + 2 * rows + 2;
}

Result<std::vector<ColorRef>> decodeRle(ByteSource& file, const BmpLayout& layout, Corner corner,
                                        const std::vector<ColorRef>& palette) {
    const bool four = layout.coding == PixelCoding::Rle4;
    RlePainter painter(layout, corner, palette);
    ByteStream stream(file, layout.pixelOffset, layout.pixelOffset + rleStreamLimit(layout.width, layout.height));
    std::uint8_t count = 0;
    std::uint8_t value = 0;
    while (!painter.done() && stream.next(count) && stream.next(value)) {
        if (count > 0) {
            if (four) {
                painter.alternating(count, value >> 4, value & 0x0Fu);
            } else {
                painter.run(count, value);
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
            std::uint8_t right = 0;
            std::uint8_t up = 0;
            if (!stream.next(right) || !stream.next(up)) {
                break;
            }
            painter.move(right, up);
            continue;
        }
        // Absolute run of `value` pixels; its bytes are padded to an even count.
        const unsigned bytes = four ? (value + 1u) / 2 : value;
        for (unsigned i = 0; i < bytes; ++i) {
            std::uint8_t byte = 0;
            if (!stream.next(byte)) {
                break;
            }
            if (!four) {
                painter.run(1, byte);
            } else {
                painter.alternating(std::min(2u, value - 2 * i), byte >> 4, byte & 0x0Fu);
            }
        }
        stream.skip(bytes & 1u);
    }
    if (file.failure()) {
        return *file.failure();
    }
    return painter.take();
}

} // namespace mirelith
