/*
 * Turns the start of a BMP file into a BmpLayout, or into an error that says what is wrong.
 * parseBmpHeader checks that the bytes are there, has readInfo bring the header forms to one set
 * of fields, chooseCoding pick the pixel coding and checkMasks test stored colour masks, then
 * places the palette and weighs the pixel data against the file size. The order matters: readInfo
 * and the mask reads check no bounds themselves, and later arithmetic relies on the limits tested
 * before it.
 */
#include "bmp/bmp_header.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>

namespace mirelith {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kMaskOffset = kFileHeaderSize + 40; // inside a v2+ header or right after a 40-byte one

enum : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitFields = 6,
};

// The info header's fields; those a short header lacks are zero.
struct InfoFields {
    std::uint32_t headerSize = 0;
    // 64 bits wide so that a height of -2147483648 can be negated.
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t coloursUsed = 0;
    bool os2v2 = false; // 16 or 64 bytes: compression 3 and 4 mean other things there
};

Error fail(std::string_view name, const std::string& reason, ErrorKind kind = ErrorKind::Format) {
    return pathError(name, reason, kind);
}

std::string hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

bool isKnownHeaderSize(std::uint32_t size) {
    switch (size) {
    case 12:  // OS/2 1.x core
    case 16:  // OS/2 2.x, shortest form
    case 40:  // info
    case 52:  // v2, RGB masks
    case 56:  // v3, RGBA masks
    case 64:  // OS/2 2.x, full
    case 108: // v4
    case 124: // v5
        return true;
    default:
        return false;
    }
}

InfoFields readInfo(std::span<const std::uint8_t> file, std::uint32_t headerSize) {
    InfoFields f;
    f.headerSize = headerSize;
    // Just past the size field. Nothing here checks bounds: the caller has made sure that all
    // headerSize bytes are present.
    const std::size_t at = kFileHeaderSize + 4;
    // This form has unsigned 16-bit sizes, so its rows can only be bottom-up, and it has no
    // compression or colour count.
    if (headerSize == 12) {
        f.width = readU16(file, at);
        f.height = readU16(file, at + 2);
        f.planes = readU16(file, at + 4);
        f.bitsPerPixel = readU16(file, at + 6);
        return f;
    }
    f.os2v2 = headerSize == 16 || headerSize == 64;
    // Signed, as a negative height marks a top-down picture: a stored height of 0xFFFFFFFE is 2
    // rows, top row first.
    f.width = static_cast<std::int32_t>(readU32(file, at));
    f.height = static_cast<std::int32_t>(readU32(file, at + 4));
    f.planes = readU16(file, at + 8);
    f.bitsPerPixel = readU16(file, at + 10);
    // The 16-byte form ends right after the depth, at byte 30 of the file; reading on would take
    // other data for these fields.
    if (headerSize >= 40) {
        f.compression = readU32(file, at + 12);
        f.coloursUsed = readU32(file, at + 28);
    }
    return f;
}

// Names the kinds people meet but this reader does not decode; unknown numbers are named as such.
Result<PixelCoding> chooseCoding(const InfoFields& f, std::string_view name) {
    const std::uint32_t c = f.compression;
    if (f.os2v2 && c == 3) {
        return fail(name, "Huffman 1D-compressed BMP files are not supported");
    }
    if (f.os2v2 && c == 4) {
        return fail(name, "RLE24-compressed BMP files are not supported");
    }
    if (!f.os2v2 && c == kJpeg) {
        return fail(name, "JPEG-compressed BMP files are not supported");
    }
    if (!f.os2v2 && c == kPng) {
        return fail(name, "PNG-compressed BMP files are not supported");
    }
    const bool bitFields = !f.os2v2 && (c == kBitFields || c == kAlphaBitFields);
    if (c != kRgb && c != kRle8 && c != kRle4 && !bitFields) {
        return fail(name, "compression method " + std::to_string(c) + " is not supported");
    }

    const std::uint32_t bpp = f.bitsPerPixel;
    if (bpp == 64) {
        return fail(name, "64-bit BMP files are not supported");
    }
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        return fail(name, "bad bits per pixel " + std::to_string(bpp));
    }
    if (c == kRle8 && bpp != 8) {
        return fail(name, "RLE8 compression needs 8 bits per pixel, not " + std::to_string(bpp));
    }
    if (c == kRle4 && bpp != 4) {
        return fail(name, "RLE4 compression needs 4 bits per pixel, not " + std::to_string(bpp));
    }
    if (bitFields && bpp != 16 && bpp != 32) {
        return fail(name, "colour masks need 16 or 32 bits per pixel, not " + std::to_string(bpp));
    }
    if (c == kRle8) {
        return PixelCoding::Rle8;
    }
    if (c == kRle4) {
        return PixelCoding::Rle4;
    }
    // Both RLE kinds have returned and masks need 16 or 32 bits, so depths up to 8 are plain
    // palette indices here.
    if (bpp <= 8) {
        return PixelCoding::Indexed;
    }
    // Uncompressed 16 and 32 bits also go to the mask decoder; parseBmpHeader gives them fixed
    // masks.
    return bpp == 24 ? PixelCoding::Rgb24 : PixelCoding::BitFields;
}

// Masks must be contiguous runs of bits inside the pixel; any width is fine, as is overlap.
Status checkMasks(const std::array<std::uint32_t, 3>& masks, unsigned bpp, std::string_view name) {
    // One or two empty masks are accepted; Channel decodes those colours as 0.
    if (masks[0] == 0 && masks[1] == 0 && masks[2] == 0) {
        return fail(name, "colour masks are all zero");
    }
    for (const std::uint32_t mask : masks) {
        if (bpp == 16 && mask > 0xFFFFu) {
            return fail(name, "colour mask " + hex32(mask) + " does not fit in 16 bits per pixel");
        }
        // countr_zero(0) is 32, and shifting a 32-bit value that far is undefined, so an empty
        // mask is kept apart.
        const std::uint32_t run = mask == 0 ? 0 : mask >> std::countr_zero(mask);
        // A solid run of ones shares no bit with itself plus 1: 0x7C00 becomes 0x1F, and 0x1F &
        // 0x20 is 0. 0x5000 becomes 5, and 5 & 6 is 4, so it fails. A full 32-bit mask wraps to 0
        // and passes.
        if ((run & (run + 1)) != 0) {
            return fail(name, "colour mask " + hex32(mask) + " is not contiguous");
        }
    }
    return {};
}

} // namespace

Result<BmpLayout> parseBmpHeader(std::span<const std::uint8_t> file, std::string_view name) {
    return parseBmpHeader(file, file.size(), name);
}

// file.size() bounds the header reads and fileSize the pixel data, so a caller can pass just the
// start of a big file.
Result<BmpLayout> parseBmpHeader(std::span<const std::uint8_t> file, std::uint64_t fileSize, std::string_view name) {
    if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') {
        return fail(name, "not a BMP file");
    }
    if (file.size() < kFileHeaderSize + 4) {
        return fail(name, "header is truncated");
    }
    const std::uint32_t headerSize = readU32(file, kFileHeaderSize);
    if (!isKnownHeaderSize(headerSize)) {
        return fail(name, "bad header size " + std::to_string(headerSize));
    }
    if (file.size() < kFileHeaderSize + headerSize) {
        return fail(name, "header is truncated");
    }

    const InfoFields f = readInfo(file, headerSize);
    Result<PixelCoding> coding = chooseCoding(f, name);
    if (!coding) {
        return coding.error();
    }
    if (f.planes != 1) {
        return fail(name, "bad number of colour planes " + std::to_string(f.planes));
    }
    if (f.width <= 0) {
        return fail(name, "bad width " + std::to_string(f.width));
    }
    if (f.height == 0) {
        return fail(name, "bad height 0");
    }
    const std::uint64_t width = static_cast<std::uint64_t>(f.width);
    const std::uint64_t rows = static_cast<std::uint64_t>(f.height < 0 ? -f.height : f.height);
    // Both factors are at most 2^31, so the product fits in 64 bits; once it passes, each is at
    // most 2^28 and the casts to int32 below lose nothing.
    if (width * rows > kMaxPixels) {
        return fail(name, "width " + std::to_string(width) + " x height " + std::to_string(rows) + " is too large",
                    ErrorKind::Limit);
    }

    BmpLayout layout;
    layout.width = static_cast<std::int32_t>(width);
    layout.height = static_cast<std::int32_t>(rows);
    layout.topDown = f.height < 0;
    layout.bitsPerPixel = static_cast<std::uint16_t>(f.bitsPerPixel);
    layout.coding = coding.value();

    // Where the headers, with any masks after them, end: a palette starts here and the pixels may
    // not start sooner.
    std::size_t headersEnd = kFileHeaderSize + headerSize;
    // No masks are stored: 16 bits means 5 each for red, green and blue with the top bit unused,
    // 32 bits means 8 each with the top byte unused.
    if (layout.coding == PixelCoding::BitFields && f.compression == kRgb) {
        layout.masks = f.bitsPerPixel == 16 ? std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F}
                                            : std::array<std::uint32_t, 3>{0xFF0000, 0x00FF00, 0x0000FF};
    } else if (layout.coding == PixelCoding::BitFields) {
        // A 40-byte header is followed by three masks, or four for kAlphaBitFields; the fourth is
        // stepped over, not read. Longer headers have the masks inside, so headersEnd stays.
        if (headerSize == 40) {
            headersEnd += f.compression == kAlphaBitFields ? 16 : 12;
        }
        if (file.size() < headersEnd) {
            return fail(name, "header is truncated");
        }
        layout.masks = {readU32(file, kMaskOffset), readU32(file, kMaskOffset + 4), readU32(file, kMaskOffset + 8)};
        if (Status masks = checkMasks(layout.masks, f.bitsPerPixel, name); !masks) {
            return masks.error();
        }
    }

    const std::uint32_t pixelOffset = readU32(file, 10);
    // Also keeps pixelOffset - headersEnd below from wrapping around.
    if (pixelOffset < headersEnd) {
        return fail(name, "bad pixel data offset " + std::to_string(pixelOffset));
    }
    if (pixelOffset > fileSize) {
        return fail(name, "pixel data offset " + std::to_string(pixelOffset) + " is past the end of the file");
    }
    layout.pixelOffset = pixelOffset;

    const bool paletted = layout.coding == PixelCoding::Indexed || layout.coding == PixelCoding::Rle8 ||
                          layout.coding == PixelCoding::Rle4;
    if (paletted) {
        // A count beyond 2^bpp can never be indexed; a palette running into the pixels is cut there.
        const std::size_t most = std::size_t{1} << f.bitsPerPixel;
        std::size_t entries = f.coloursUsed == 0 ? most : std::min<std::size_t>(f.coloursUsed, most);
        layout.paletteOffset = headersEnd;
        layout.paletteEntrySize = headerSize == 12 ? 3 : 4;
        // With 4-byte entries, headers ending at 54 and pixels at 554, 500 / 4 leaves at most 125
        // entries; decodeIndexed paints higher indices black.
        entries = std::min(entries, (pixelOffset - headersEnd) / layout.paletteEntrySize);
        layout.paletteEntries = entries;
    }

    const std::uint64_t available = fileSize - pixelOffset;
    if (layout.coding == PixelCoding::Rle8 || layout.coding == PixelCoding::Rle4) {
        // A two-byte run paints at most 255 pixels, so a stream that covers the picture needs a
        // byte per 128 pixels; twice that leaves room for skips and stops a tiny file from
        // asking for a huge buffer.
        if (available == 0) {
            return fail(name, "pixel data is truncated");
        }
        if (width * rows > 256 * available) {
            return fail(name, "width " + std::to_string(width) + " x height " + std::to_string(rows) +
                                  " is too large for " + std::to_string(available) + " bytes of RLE data");
        }
        // stride stays 0, as RLE rows have no fixed length.
        return layout;
    }

    const std::uint64_t rowBits = width * f.bitsPerPixel;
    // Rounds up to whole 4-byte units: 33 pixels of 1 bit give (33 + 31) / 32 * 4 = 8 bytes.
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    // The last row may end without its padding.
    const std::uint64_t needed = stride * (rows - 1) + (rowBits + 7) / 8;
    // For 3 rows of 5 pixels at 24 bits, 16 * 2 + 15 = 47 bytes are enough, not 48.
    if (needed > available) {
        return fail(name, "pixel data is truncated");
    }
    layout.stride = static_cast<std::size_t>(stride);
    return layout;
}

} // namespace mirelith
