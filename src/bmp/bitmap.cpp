#include "bmp/bitmap.h"

#include "bmp/paged_file.h"

#include <cstdint>
#include <limits>

namespace mirelith {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

void putU16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void putU32(std::uint8_t* at, std::uint32_t value) {
    putU16(at, value);
    putU16(at + 2, value >> 16);
}

std::size_t stride24(std::int32_t width) {
    return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
}

} // namespace

Bitmap::Bitmap() = default;
Bitmap::~Bitmap() = default;
Bitmap::Bitmap(Bitmap&& other) noexcept = default;
Bitmap& Bitmap::operator=(Bitmap&& other) noexcept = default;

Bitmap::Bitmap(const Bitmap& other)
    : width_(other.width_), height_(other.height_), bitsPerPixel_(other.bitsPerPixel_), raw_(other.raw_),
      topDown_(other.topDown_), pixelOffset_(other.pixelOffset_), stride_(other.stride_), file_(other.file_),
      colours_(other.colours_), paged_(other.paged_ ? other.paged_->clone() : nullptr) {}

Bitmap& Bitmap::operator=(const Bitmap& other) {
    if (this != &other) {
        Bitmap copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Bitmap Bitmap::layout24(std::size_t pixelOffset, std::int32_t width, std::int32_t height, bool topDown) {
    Bitmap b;
    b.width_ = width;
    b.height_ = height;
    b.bitsPerPixel_ = 24;
    b.topDown_ = topDown;
    b.pixelOffset_ = pixelOffset;
    b.stride_ = stride24(width);
    return b;
}

Bitmap Bitmap::fromPagedFile24(std::unique_ptr<PagedFile> file, std::size_t pixelOffset, std::int32_t width,
                               std::int32_t height, bool topDown) {
    Bitmap b = layout24(pixelOffset, width, height, topDown);
    b.paged_ = std::move(file);
    return b;
}

ColorRef Bitmap::pagedPixel(std::int32_t x, std::int32_t y) const {
    const std::uint64_t at = rawOffset(x, y);
    return makeRgb(paged_->byte(at + 2), paged_->byte(at + 1), paged_->byte(at));
}

void Bitmap::setPagedPixel(std::int32_t x, std::int32_t y, ColorRef colour) {
    const std::uint64_t at = rawOffset(x, y);
    paged_->setByte(at, static_cast<std::uint8_t>(colour >> 16));
    paged_->setByte(at + 1, static_cast<std::uint8_t>(colour >> 8));
    paged_->setByte(at + 2, static_cast<std::uint8_t>(colour));
}

Bitmap Bitmap::fromRaw24(std::vector<std::uint8_t> file, std::size_t pixelOffset, std::int32_t width,
                         std::int32_t height, bool topDown) {
    Bitmap b = layout24(pixelOffset, width, height, topDown);
    b.raw_ = true;
    b.file_ = std::move(file);
    return b;
}

Bitmap Bitmap::fromColours(std::int32_t width, std::int32_t height, std::int16_t fileBitsPerPixel,
                           std::vector<ColorRef> colours) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    Bitmap b;
    b.width_ = width;
    b.height_ = height;
    b.bitsPerPixel_ = fileBitsPerPixel;
    // A short vector would let pixel() read past its end.
    colours.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    for (ColorRef& c : colours) {
        c &= 0xFFFFFFu;
    }
    b.colours_ = std::move(colours);
    return b;
}

std::vector<std::uint8_t> Bitmap::encode() const {
    if (raw_) {
        return file_;
    }
    if (paged_) {
        return paged_->contents();
    }
    if (isNull()) {
        return {};
    }
    const std::size_t stride = stride24(width_);
    const std::size_t rows = static_cast<std::size_t>(height_);
    const std::size_t headers = kFileHeaderSize + kInfoHeaderSize;
    // bfSize is 32 bits; a picture that cannot say its own size cannot be written.
    if (stride > (std::numeric_limits<std::uint32_t>::max() - headers) / rows) {
        return {};
    }
    const std::size_t imageSize = stride * rows;
    std::vector<std::uint8_t> out(headers + imageSize, 0);

    std::uint8_t* h = out.data();
    h[0] = 'B';
    h[1] = 'M';
    putU32(h + 2, static_cast<std::uint32_t>(out.size()));
    putU32(h + 10, static_cast<std::uint32_t>(headers));
    putU32(h + 14, kInfoHeaderSize);
    putU32(h + 18, static_cast<std::uint32_t>(width_));
    putU32(h + 22, static_cast<std::uint32_t>(height_)); // positive: bottom row first
    putU16(h + 26, 1);
    putU16(h + 28, 24);
    putU32(h + 34, static_cast<std::uint32_t>(imageSize));

    const std::size_t width = static_cast<std::size_t>(width_);
    for (std::size_t y = 0; y < rows; ++y) {
        std::uint8_t* p = out.data() + headers + (rows - 1 - y) * stride;
        const ColorRef* in = colours_.data() + y * width;
        for (std::size_t x = 0; x < width; ++x, p += 3) {
            p[0] = static_cast<std::uint8_t>(in[x] >> 16);
            p[1] = static_cast<std::uint8_t>(in[x] >> 8);
            p[2] = static_cast<std::uint8_t>(in[x]);
        }
    }
    return out;
}

} // namespace mirelith
