/*
 * Serves one picture, addressed from the top left, out of three kinds of storage: a 24-bit file's
 * own bytes, a paged 24-bit file, or decoded colours. The from functions choose the storage; the
 * inline pixel and setPixel in the header handle the in-memory kinds and hand the rest to
 * pagedPixel and setPagedPixel here. encode returns the contents of the two file kinds as they
 * stand and builds a new header only for decoded colours, which must cover the whole picture.
 */
#include "bmp/bitmap.h"

#include "bmp/paged_file.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace mirelith {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

// Low byte first; the casts drop the higher bits, so putU32 can pass its value whole: 0x12345678
// is stored as 78 56 34 12.
void putU16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void putU32(std::uint8_t* at, std::uint32_t value) {
    putU16(at, value);
    putU16(at + 2, value >> 16);
}

// Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and gets 16, width 4 needs 12
// and gets 12. Widening before the multiplication keeps width * 3 from overflowing 32 bits.
std::size_t stride24(std::int32_t width) {
    return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
}

} // namespace

PagedFile24::PagedFile24(std::unique_ptr<PagedFile> pagedFile, Rows24 pagedRows)
    : file(std::move(pagedFile)), rows(pagedRows) {}
// Defined here, where PagedFile is a complete type; the header only declares it, and unique_ptr
// cannot delete an incomplete one.
PagedFile24::~PagedFile24() = default;
PagedFile24::PagedFile24(const PagedFile24& other)
    : file(other.file ? other.file->clone() : nullptr), rows(other.rows) {}
PagedFile24& PagedFile24::operator=(const PagedFile24& other) {
    // Skips a needless clone of itself. The clone is made before either member changes, so if it
    // throws, file and rows still match.
    if (this != &other) {
        file = other.file ? other.file->clone() : nullptr;
        rows = other.rows;
    }
    return *this;
}
PagedFile24::PagedFile24(PagedFile24&& other) noexcept = default;
PagedFile24& PagedFile24::operator=(PagedFile24&& other) noexcept = default;

Bitmap::Bitmap(std::int32_t width, std::int32_t height, std::int16_t bitsPerPixel, BitmapStorage storage)
    : width_(width), height_(height), bitsPerPixel_(bitsPerPixel), storage_(std::move(storage)) {}

Bitmap Bitmap::fromRaw24(std::vector<std::uint8_t> file, std::size_t pixelOffset, std::int32_t width,
                         std::int32_t height, bool topDown) {
    const Rows24 rows{pixelOffset, stride24(width), height, topDown};
    return Bitmap(width, height, 24, FileBytes24{std::move(file), rows});
}

Bitmap Bitmap::fromPagedFile24(std::unique_ptr<PagedFile> file, std::size_t pixelOffset, std::int32_t width,
                               std::int32_t height, bool topDown) {
    const Rows24 rows{pixelOffset, stride24(width), height, topDown};
    return Bitmap(width, height, 24, PagedFile24(std::move(file), rows));
}

Bitmap Bitmap::fromColours(std::int32_t width, std::int32_t height, std::int16_t fileBitsPerPixel,
                           std::vector<ColorRef> colours) {
    return fromCorner(width, height, fileBitsPerPixel, Corner{width, height}, std::move(colours));
}

Bitmap Bitmap::fromCorner(std::int32_t width, std::int32_t height, std::int16_t fileBitsPerPixel, Corner corner,
                          std::vector<ColorRef> colours) {
    // An empty size gives the null picture, so decoded storage has at least one row and encode can
    // divide by the row count.
    if (width <= 0 || height <= 0) {
        return {};
    }
    corner.columns = std::clamp(corner.columns, 0, width);
    corner.rows = std::clamp(corner.rows, 0, height);
    // A short vector would let pixel() read past its end.
    colours.resize(static_cast<std::size_t>(corner.columns) * static_cast<std::size_t>(corner.rows), 0);
    // pixel() returns these values as they are, so the unused top byte is cleared here, as
    // setPixel clears it.
    for (ColorRef& c : colours) {
        c &= 0xFFFFFFu;
    }
    return Bitmap(width, height, fileBitsPerPixel, DecodedColours{std::move(colours), corner.columns, corner.rows});
}

// The file-backed kinds count as whole, and so does no picture, which is why encode tests for that
// apart.
bool Bitmap::isWhole() const {
    const auto* decoded = std::get_if<DecodedColours>(&storage_);
    return decoded == nullptr || (decoded->columns == width_ && decoded->rows == height_);
}

// Reads through pixel(), so it works from any storage, but the result is decoded colours even if
// the corner covers everything: encoding it writes a new header instead of the file's own.
Bitmap Bitmap::corner(Corner corner) const {
    if (isNull()) {
        return {};
    }
    corner.columns = std::clamp(corner.columns, 0, width_);
    corner.rows = std::clamp(corner.rows, 0, height_);
    std::vector<ColorRef> colours;
    colours.reserve(static_cast<std::size_t>(corner.columns) * static_cast<std::size_t>(corner.rows));
    for (std::int32_t y = 0; y < corner.rows; ++y) {
        for (std::int32_t x = 0; x < corner.columns; ++x) {
            colours.push_back(pixel(x, y));
        }
    }
    Bitmap held = fromCorner(width_, height_, bitsPerPixel_, corner, std::move(colours));
    held.setSourceMode(sourceMode_);
    return held;
}

ColorRef Bitmap::pagedPixel(std::int32_t x, std::int32_t y) const {
    const auto* paged = std::get_if<PagedFile24>(&storage_);
    if (paged == nullptr) {
        return 0; // no picture, so no pixel
    }
    const std::uint64_t at = paged->rows.offset(x, y);
    return makeRgb(paged->file->byte(at + 2), paged->file->byte(at + 1), paged->file->byte(at));
}

void Bitmap::willReadColumn(std::int32_t x, std::int32_t yBegin, std::int32_t yEnd) const {
    const auto* paged = std::get_if<PagedFile24>(&storage_);
    if (paged == nullptr || x < 0 || x >= width_) {
        return;
    }
    std::vector<std::uint64_t> offsets;
    // Rows outside the picture are dropped, as offset() checks nothing: -2 to 5 in a picture 3
    // rows high asks for rows 0, 1 and 2.
    for (std::int32_t y = std::max(yBegin, 0); y < std::min(yEnd, height_); ++y) {
        offsets.push_back(paged->rows.offset(x, y));
    }
    paged->file->willNeed(offsets, 3);
}

void Bitmap::setPagedPixel(std::int32_t x, std::int32_t y, ColorRef colour) {
    auto* paged = std::get_if<PagedFile24>(&storage_);
    if (paged == nullptr) {
        return;
    }
    const std::uint64_t at = paged->rows.offset(x, y);
    paged->file->setByte(at, static_cast<std::uint8_t>(colour >> 16));
    paged->file->setByte(at + 1, static_cast<std::uint8_t>(colour >> 8));
    paged->file->setByte(at + 2, static_cast<std::uint8_t>(colour));
}

std::vector<std::uint8_t> Bitmap::encode() const {
    if (const auto* held = std::get_if<FileBytes24>(&storage_)) {
        return held->bytes;
    }
    if (const auto* paged = std::get_if<PagedFile24>(&storage_)) {
        return paged->file->contents();
    }
    const auto* decoded = std::get_if<DecodedColours>(&storage_);
    if (decoded == nullptr || !isWhole()) {
        return {};
    }
    const std::size_t stride = stride24(width_);
    const std::size_t rows = static_cast<std::size_t>(height_);
    const std::size_t headers = kFileHeaderSize + kInfoHeaderSize;
    // bfSize is 32 bits; a picture that cannot say its own size cannot be written.
    if (stride > (std::numeric_limits<std::uint32_t>::max() - headers) / rows) {
        return {};
    }
    // Cannot overflow, because the check above divides instead of multiplying: width 1000, stride
    // 3000, passes with 1431655 rows and fails with 1431656.
    const std::size_t imageSize = stride * rows;
    // Zeroed, so the row padding and the header fields not set below, compression among them, are
    // 0.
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
        // Fills from the last stored row up: in a picture 2 wide and 3 high the stride is 8, so
        // row 0 goes to 54 + 2 * 8 = 70 and row 2 to 54.
        std::uint8_t* p = out.data() + headers + (rows - 1 - y) * stride;
        const ColorRef* in = decoded->colours.data() + y * width;
        for (std::size_t x = 0; x < width; ++x, p += 3) {
            p[0] = static_cast<std::uint8_t>(in[x] >> 16);
            p[1] = static_cast<std::uint8_t>(in[x] >> 8);
            p[2] = static_cast<std::uint8_t>(in[x]);
        }
    }
    return out;
}

} // namespace mirelith
