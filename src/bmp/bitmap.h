#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <variant>
#include <vector>

#include <sys/types.h>

namespace mirelith {

class PagedFile;

// 0x00BBGGRR, red in the lowest byte.
using ColorRef = std::uint32_t;

constexpr ColorRef makeRgb(unsigned red, unsigned green, unsigned blue) {
    return (red & 0xFFu) | ((green & 0xFFu) << 8) | ((blue & 0xFFu) << 16);
}

// Size and depth of a picture as its file states them; 0, 0, 0 for no picture.
struct BitmapInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int16_t bitsPerPixel = 0;
    bool operator==(const BitmapInfo&) const = default;
};

// The top left columns x rows pixels of a picture; by default all of them.
struct Corner {
    std::int32_t columns = std::numeric_limits<std::int32_t>::max();
    std::int32_t rows = std::numeric_limits<std::int32_t>::max();
};

// Where the pixel rows of an uncompressed 24-bit file lie: from pixelOffset, stride bytes apart,
// bottom row first unless topDown.
struct Rows24 {
    std::size_t pixelOffset = 0;
    std::size_t stride = 0;
    std::int32_t height = 0;
    bool topDown = false;

    // The file offset of pixel (x, y), counted from the top left; blue comes first.
    std::size_t offset(std::int32_t x, std::int32_t y) const {
        const std::int32_t row = topDown ? y : height - 1 - y;
        return pixelOffset + static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(x) * 3;
    }
};

// An uncompressed 24-bit file held as its own bytes, its pixels read and written in place, so
// saving it gives back the same header and every byte it had.
struct FileBytes24 {
    std::vector<std::uint8_t> bytes;
    Rows24 rows;
};

// The same kind of file left open and read a page at a time as pixels are touched, for pictures
// too big to read whole. A copy has its own descriptor and pages.
struct PagedFile24 {
    PagedFile24(std::unique_ptr<PagedFile> pagedFile, Rows24 pagedRows);
    ~PagedFile24();
    PagedFile24(const PagedFile24& other);
    PagedFile24& operator=(const PagedFile24& other);
    PagedFile24(PagedFile24&& other) noexcept;
    PagedFile24& operator=(PagedFile24&& other) noexcept;

    std::unique_ptr<PagedFile> file;
    Rows24 rows;
};

// Any other kind, decoded: the colours of the top left columns x rows pixels, top row first,
// normally the whole picture. It saves as a plain bottom-up 24-bit file when it is whole.
struct DecodedColours {
    std::vector<ColorRef> colours;
    std::int32_t columns = 0;
    std::int32_t rows = 0;

    bool holds(std::int32_t x, std::int32_t y) const { return x < columns && y < rows; }
    std::size_t index(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(x);
    }
};

// How a picture holds its pixels; monostate for no picture.
using BitmapStorage = std::variant<std::monostate, FileBytes24, PagedFile24, DecodedColours>;

// A picture: pixels addressed (x, y) from the top left.
class Bitmap {
public:
    Bitmap() = default;

    // Takes the whole file. The caller has checked that every row lies inside file.
    static Bitmap fromRaw24(std::vector<std::uint8_t> file, std::size_t pixelOffset, std::int32_t width,
                            std::int32_t height, bool topDown);
    // Like fromRaw24, but the bytes stay in file and are read as pixels are touched.
    static Bitmap fromPagedFile24(std::unique_ptr<PagedFile> file, std::size_t pixelOffset, std::int32_t width,
                                  std::int32_t height, bool topDown);
    // colours: width * height values, top row first.
    static Bitmap fromColours(std::int32_t width, std::int32_t height, std::int16_t fileBitsPerPixel,
                              std::vector<ColorRef> colours);
    // Only the corner's colours (corner.columns * corner.rows of them, top row first, the corner
    // inside the picture); the other pixels read as black and writes to them are lost.
    static Bitmap fromCorner(std::int32_t width, std::int32_t height, std::int16_t fileBitsPerPixel, Corner corner,
                             std::vector<ColorRef> colours);

    bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::int16_t bitsPerPixel() const { return bitsPerPixel_; }
    BitmapInfo info() const { return {width_, height_, bitsPerPixel_}; }
    // The permission bits of the file the picture was read from. A save that makes a new file
    // makes it no more open than that, as cp does; a picture made in memory has 0666.
    mode_t sourceMode() const { return sourceMode_; }
    void setSourceMode(mode_t mode) { sourceMode_ = mode & 0777; }
    const BitmapStorage& storage() const { return storage_; }
    // False when only a corner of the picture is held: such a picture is not saved.
    bool isWhole() const;
    // The same picture holding only the colours of its corner, as fromCorner.
    Bitmap corner(Corner corner) const;

    ColorRef pixel(std::int32_t x, std::int32_t y) const {
        if (const auto* held = std::get_if<FileBytes24>(&storage_)) {
            const std::uint8_t* p = held->bytes.data() + held->rows.offset(x, y);
            return makeRgb(p[2], p[1], p[0]);
        }
        if (const auto* decoded = std::get_if<DecodedColours>(&storage_)) {
            return decoded->holds(x, y) ? decoded->colours[decoded->index(x, y)] : 0;
        }
        return pagedPixel(x, y);
    }

    void setPixel(std::int32_t x, std::int32_t y, ColorRef colour) {
        if (auto* held = std::get_if<FileBytes24>(&storage_)) {
            std::uint8_t* p = held->bytes.data() + held->rows.offset(x, y);
            p[0] = static_cast<std::uint8_t>(colour >> 16);
            p[1] = static_cast<std::uint8_t>(colour >> 8);
            p[2] = static_cast<std::uint8_t>(colour);
        } else if (auto* decoded = std::get_if<DecodedColours>(&storage_)) {
            if (decoded->holds(x, y)) {
                decoded->colours[decoded->index(x, y)] = colour & 0xFFFFFFu;
            }
        } else {
            setPagedPixel(x, y, colour);
        }
    }

    // A hint that pixels yBegin..yEnd-1 of column x are about to be read: a paged file starts
    // reading them from the disk at once, so the reads overlap. Other pictures ignore it.
    void willReadColumn(std::int32_t x, std::int32_t yBegin, std::int32_t yEnd) const;

    // The bytes a save writes: the file's own for a 24-bit picture, else a fresh 24-bit BMP;
    // empty for no picture, a corner only, one too large for a BMP file, or a paged file that can
    // no longer be read.
    std::vector<std::uint8_t> encode() const;

private:
    Bitmap(std::int32_t width, std::int32_t height, std::int16_t bitsPerPixel, BitmapStorage storage);
    ColorRef pagedPixel(std::int32_t x, std::int32_t y) const;
    void setPagedPixel(std::int32_t x, std::int32_t y, ColorRef colour);

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int16_t bitsPerPixel_ = 0;
    BitmapStorage storage_;
    mode_t sourceMode_ = 0666;
};

} // namespace mirelith
