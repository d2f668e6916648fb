#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// A picture: pixels addressed (x, y) from the top left.
//
// An uncompressed 24-bit file is held as its own bytes and its pixels are read and written in
// place, so saving it gives back the same header and every byte it had. It can also stay in its
// open file, read a page at a time as pixels are touched, for pictures too big to read whole.
// Any other kind is held as decoded colours and saves as a plain bottom-up 24-bit file.
class Bitmap {
public:
    Bitmap();
    ~Bitmap();
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;

    // Takes the whole file; pixel rows start at pixelOffset, stride bytes apart, bottom row first
    // unless topDown. The caller has checked that every row lies inside file.
    static Bitmap fromRaw24(std::vector<std::uint8_t> file, std::size_t pixelOffset, std::int32_t width,
                            std::int32_t height, bool topDown);
    // Like fromRaw24, but the bytes stay in file and are read as pixels are touched.
    static Bitmap fromPagedFile24(std::unique_ptr<PagedFile> file, std::size_t pixelOffset, std::int32_t width,
                                  std::int32_t height, bool topDown);
    // colours: width * height values, top row first.
    static Bitmap fromColours(std::int32_t width, std::int32_t height, std::int16_t fileBitsPerPixel,
                              std::vector<ColorRef> colours);

    bool isNull() const { return width_ == 0 && height_ == 0 && bitsPerPixel_ == 0; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::int16_t bitsPerPixel() const { return bitsPerPixel_; }
    BitmapInfo info() const { return {width_, height_, bitsPerPixel_}; }

    ColorRef pixel(std::int32_t x, std::int32_t y) const {
        if (raw_) {
            const std::uint8_t* p = rawPixel(x, y);
            return makeRgb(p[2], p[1], p[0]);
        }
        if (paged_) {
            return pagedPixel(x, y);
        }
        return colours_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
    }

    void setPixel(std::int32_t x, std::int32_t y, ColorRef colour) {
        if (raw_) {
            std::uint8_t* p = rawPixel(x, y);
            p[0] = static_cast<std::uint8_t>(colour >> 16);
            p[1] = static_cast<std::uint8_t>(colour >> 8);
            p[2] = static_cast<std::uint8_t>(colour);
            return;
        }
        if (paged_) {
            setPagedPixel(x, y, colour);
            return;
        }
        colours_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] =
            colour & 0xFFFFFFu;
    }

    // True when the picture holds its file's own bytes (uncompressed 24-bit).
    bool holdsFileBytes() const { return raw_; }
    // The open file behind a paged picture, else null.
    const PagedFile* pagedFile() const { return paged_.get(); }
    // The bytes a save writes: the file's own for a raw picture, else a fresh 24-bit BMP.
    std::vector<std::uint8_t> encode() const;
    // For raw pictures only: the held file bytes.
    const std::vector<std::uint8_t>& fileBytes() const { return file_; }

private:
    // The fields every 24-bit picture held in file order shares.
    static Bitmap layout24(std::size_t pixelOffset, std::int32_t width, std::int32_t height, bool topDown);
    std::size_t rawOffset(std::int32_t x, std::int32_t y) const {
        const std::int32_t row = topDown_ ? y : height_ - 1 - y;
        return pixelOffset_ + static_cast<std::size_t>(row) * stride_ + static_cast<std::size_t>(x) * 3;
    }
    const std::uint8_t* rawPixel(std::int32_t x, std::int32_t y) const { return file_.data() + rawOffset(x, y); }
    std::uint8_t* rawPixel(std::int32_t x, std::int32_t y) { return file_.data() + rawOffset(x, y); }
    ColorRef pagedPixel(std::int32_t x, std::int32_t y) const;
    void setPagedPixel(std::int32_t x, std::int32_t y, ColorRef colour);

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int16_t bitsPerPixel_ = 0;
    bool raw_ = false;
    bool topDown_ = false;
    std::size_t pixelOffset_ = 0;
    std::size_t stride_ = 0;
    std::vector<std::uint8_t> file_;
    std::vector<ColorRef> colours_;
    std::unique_ptr<PagedFile> paged_;
};

} // namespace mirelith
