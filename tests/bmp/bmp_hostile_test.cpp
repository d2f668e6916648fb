// Broken and hostile headers: each gives a clear error or a safe decode, never a big allocation
// or a read outside the file (the sanitizer build runs these too).
#include "bitmap_pixels.h"
#include "bmp/bmp_reader.h"
#include "bmp_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace mirelith::testing {
namespace {

// Two-colour picture whose palette indices alternate 0, 1, 0, 1 along each row. A negative height
// stays in the header, but the rows are packed by its magnitude. With a 40-byte header the pixels
// start at 14 + 40 + 2 * 4 = 62, the base that the cut sizes in the case table count from.
BmpFields paletted(std::int32_t width, std::int32_t height, unsigned bpp) {
    BmpFields f;
    f.width = width;
    f.height = height;
    f.bitsPerPixel = static_cast<std::uint16_t>(bpp);
    f.coloursUsed = 2;
    f.palette = {makeRgb(0, 0, 0), makeRgb(255, 255, 255)};
    f.pixels = packRows(width, std::abs(height), bpp, [](std::int32_t x, std::int32_t) { return x & 1u; });
    return f;
}

// Two 16-bit pixels with compression 3, where the channel masks come from the file. The masks are
// stored as given, so a case can pass ones that no decoder could use. Pixel values are arbitrary
// because the cases built on this fail before any colour matters.
BmpFields masked(std::vector<std::uint32_t> masks, unsigned bpp = 16) {
    BmpFields f;
    f.width = 2;
    f.bitsPerPixel = static_cast<std::uint16_t>(bpp);
    f.compression = 3;
    f.masks = std::move(masks);
    f.pixels = packRows(2, 1, bpp, [](std::int32_t, std::int32_t) { return 0x1234u; });
    return f;
}

// The stream goes in as the raw pixel bytes without being checked against width and height, which
// lets a case describe runs and jumps that leave the picture.
BmpFields rle8(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> stream) {
    BmpFields f;
    f.width = width;
    f.height = height;
    f.bitsPerPixel = 8;
    f.compression = 1;
    f.coloursUsed = 2;
    f.palette = {makeRgb(0, 0, 0), makeRgb(255, 255, 255)};
    f.pixels = std::move(stream);
    return f;
}

// Takes the fields by value, so a change made for one case never reaches the shared kOnePixel or
// another case.
std::vector<std::uint8_t> with(BmpFields f, const std::function<void(BmpFields&)>& change) {
    change(f);
    return buildBmp(f);
}

// The size must be below the current length: resize would otherwise append zeros and the file
// would no longer be a cut one.
std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// The bytes come from a function rather than a stored vector, so a multi-megabyte file exists only
// while its own case runs.
struct HostileCase {
    const char* name;
    std::function<std::vector<std::uint8_t>()> bytes;
    const char* error; // "" when the file must decode
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileFile : public ::testing::TestWithParam<HostileCase> {};

// The error text is compared whole, with the name given to decodeBmp in front, so a file that is
// refused for the wrong reason fails too. For a file that must decode, the colours are not
// checked, just that the sides are positive and that there is one pixel for each position.
TEST_P(HostileFile, GivesAClearErrorOrDecodesSafely) {
    const HostileCase& c = GetParam();
    const Result<Bitmap> picture = decodeBmp(c.bytes(), "fixture");
    if (*c.error != '\0') {
        ASSERT_FALSE(picture) << "decoded";
        EXPECT_EQ(picture.message(), std::string("fixture: ") + c.error);
        return;
    }
    ASSERT_TRUE(picture) << picture.message();
    EXPECT_GT(picture->width(), 0);
    EXPECT_GT(picture->height(), 0);
    EXPECT_EQ(pixelsOf(picture.value()).size(),
              static_cast<std::size_t>(picture->width()) * static_cast<std::size_t>(picture->height()));
}

// A valid 1x1 24-bit file to break one field of.
BmpFields onePixel() {
    // Three colour bytes and one byte of padding, since BMP rows are rounded up to 4 bytes. The
    // other fields keep their defaults.
    BmpFields f;
    f.pixels = {1, 2, 3, 0};
    return f;
}

const BmpFields kOnePixel = onePixel();

// The cut sizes follow from the layout: a 14-byte file header, then a 40-byte info header ending
// at 54. Cutting at 40 therefore splits the info header, and 60 falls short of the 14 + 124 = 138
// bytes a V5 header needs. In pixels_truncated a row of 64 one-bit pixels takes 8 bytes, so 20
// bytes hold two and a half of the 8 rows. In last_row_without_padding a row is 9 bytes padded to
// 12, and leaving out the final 3 padding bytes must still decode.
const HostileCase kHostileCases[] = {
    {"empty_file", [] { return std::vector<std::uint8_t>{}; }, "not a BMP file"},
    {"wrong_signature",
     [] {
         std::vector<std::uint8_t> b = buildBmp(kOnePixel);
         b[1] = 'A';
         return b;
     },
     "not a BMP file"},
    {"file_header_only", [] { return cut(buildBmp(kOnePixel), 14); }, "header is truncated"},
    {"info_header_cut", [] { return cut(buildBmp(kOnePixel), 40); }, "header is truncated"},
    {"header_size_41", [] { return with(kOnePixel, [](BmpFields& f) { f.headerSize = 41; }); }, "bad header size 41"},
    {"header_size_huge",
     [] {
         // Bytes 14 to 17 hold the header size. They are overwritten in the finished file, so the
         // builder never has to lay out a header of 4294967295 bytes.
         std::vector<std::uint8_t> b = buildBmp(kOnePixel);
         b[14] = b[15] = b[16] = b[17] = 0xFF;
         return b;
     },
     "bad header size 4294967295"},
    {"v5_header_cut", [] { return cut(with(kOnePixel, [](BmpFields& f) { f.headerSize = 124; }), 60); },
     "header is truncated"},
    {"offset_inside_header", [] { return with(kOnePixel, [](BmpFields& f) { f.pixelOffset = 10; }); },
     "bad pixel data offset 10"},
    {"offset_past_end", [] { return with(kOnePixel, [](BmpFields& f) { f.pixelOffset = 0xFFFFFFFF; }); },
     "pixel data offset 4294967295 is past the end of the file"},
    {"pixels_truncated", [] { return cut(buildBmp(paletted(64, 8, 1)), 62 + 20); }, "pixel data is truncated"},
    {"last_row_without_padding", [] { return cut(buildBmp(paletted(9, 2, 8)), 62 + 12 + 9); }, ""},
    {"palette_count_huge_is_cut", [] { return with(paletted(4, 2, 8), [](BmpFields& f) { f.coloursUsed = ~0u; }); },
     ""},
    // The palette the header promises would run past the end; the pixels' offset cuts it first.
    {"palette_past_end",
     [] {
         // 256 entries of 4 bytes are 1024, which puts the promised pixels at 1078, while the file
         // still holds two palette entries and a few pixel bytes.
         return with(paletted(4, 2, 8), [](BmpFields& f) {
             f.coloursUsed = 256;
             f.pixelOffset = 54 + 1024;
         });
     },
     "pixel data offset 1078 is past the end of the file"},
    {"zero_width", [] { return with(kOnePixel, [](BmpFields& f) { f.width = 0; }); }, "bad width 0"},
    {"negative_width", [] { return with(kOnePixel, [](BmpFields& f) { f.width = -5; }); }, "bad width -5"},
    {"zero_height", [] { return with(kOnePixel, [](BmpFields& f) { f.height = 0; }); }, "bad height 0"},
    {"planes_zero", [] { return with(kOnePixel, [](BmpFields& f) { f.planes = 0; }); },
     "bad number of colour planes 0"},
    {"huge_dimensions",
     [] {
         return with(kOnePixel, [](BmpFields& f) {
             f.width = 70000;
             f.height = 70000;
         });
     },
     "width 70000 x height 70000 is too large"},
    // 60 bytes asking for 2^31 pixels; 65536 * 65536 would wrap to 0 in 32 bits.
    {"sixty_bytes_two_to_the_31",
     [] {
         return with(kOnePixel, [](BmpFields& f) {
             f.width = 65536;
             f.height = 32768;
             f.pixels.resize(6);
         });
     },
     "width 65536 x height 32768 is too large"},
    {"product_wraps_32_bits",
     [] {
         // The negative height marks a top-down picture. The message shows 65536, so the limit is
         // checked on the magnitude and the sign can't be used to slip under it.
         return with(kOnePixel, [](BmpFields& f) {
             f.width = 65536;
             f.height = -65536;
         });
     },
     "width 65536 x height 65536 is too large"},
    {"most_negative_height",
     [] { return with(kOnePixel, [](BmpFields& f) { f.height = std::numeric_limits<std::int32_t>::min(); }); },
     "width 1 x height 2147483648 is too large"},
    // At the pixel limit, but the file holds none of the 768 MiB it describes.
    {"allowed_size_without_data",
     [] {
         return with(kOnePixel, [](BmpFields& f) {
             f.width = 16384;
             f.height = 16384;
         });
     },
     "pixel data is truncated"},
    {"rle_tiny_stream_huge_picture",
     [] {
         // 2^28 pixels pass the general size limit, so what stops this one is the ratio of pixels
         // to stream: 2 bytes may describe at most 512.
         return buildBmp(rle8(16384, 16384, {0, 1}));
     },
     "width 16384 x height 16384 is too large for 2 bytes of RLE data"},
    {"rle_no_stream", [] { return buildBmp(rle8(4, 4, {})); }, "pixel data is truncated"},
    // Enough stream for the pixels the header claims, but their colours would pass 256 MiB.
    {"rle_past_the_decode_limit",
     [] { return buildBmp(rle8(8193, 8192, std::vector<std::uint8_t>(8193 * 8192 / 256 + 2, 0))); },
     "width 8193 x height 8192 is too large to decode (257 MiB; the limit is 256 MiB)"},
    {"one_bit_past_the_decode_limit",
     [] {
         // The picture is built at 1x1 and enlarged afterwards. Its rows are 16384 / 8 = 2048
         // bytes, so all the data is present and truncation can't be the reason for the error. At
         // 4 bytes a pixel, 16384 * 4097 comes to 64 KiB over 256 MiB, which the message rounds up
         // to 257.
         return with(paletted(1, 1, 1), [](BmpFields& f) {
             f.width = 16384;
             f.height = -4097;
             f.pixels.assign(2048 * 4097, 0);
         });
     },
     "width 16384 x height 4097 is too large to decode (257 MiB; the limit is 256 MiB)"},
    {"rle_runs_past_row_and_end",
     [] {
         // Each 255, 1 pair is a run of 255 pixels in a row of 3, and 0, 0 ends the row. There are
         // three such rows for a height of 2, and no end-of-picture mark, so the decoder has to
         // stop by itself.
         return buildBmp(rle8(3, 2, {255, 1, 0, 0, 255, 1, 0, 0, 255, 1, 0, 0}));
     },
     ""},
    {"rle_absolute_past_end",
     [] {
         // 0, 255 announces 255 literal pixels, but three bytes follow. Both the stream and the
         // row end long before the count does.
         return buildBmp(rle8(3, 2, {0, 255, 1, 1, 1}));
     },
     ""},
    {"rle_deltas_far_away",
     [] {
         // 0, 2, 255, 0 moves 255 columns right and no rows. Two of them leave the position at
         // column 510 of a 3-pixel row, where the last pair then asks for one pixel.
         return buildBmp(rle8(3, 2, {0, 2, 255, 0, 0, 2, 255, 0, 1, 1}));
     },
     ""},
    {"rle_negative_height",
     [] {
         // Two full rows with proper end marks, so the negative height is the one unusual thing
         // here, and it must not be an error.
         return buildBmp(rle8(3, -2, {3, 1, 0, 0, 3, 0, 0, 1}));
     },
     ""},
    {"rle8_with_4_bits",
     [] {
         return with(rle8(2, 2, {0, 1}), [](BmpFields& f) { f.bitsPerPixel = 4; });
     },
     "RLE8 compression needs 8 bits per pixel, not 4"},
    {"rle4_with_8_bits",
     [] {
         return with(rle8(2, 2, {0, 1}), [](BmpFields& f) { f.compression = 2; });
     },
     "RLE4 compression needs 4 bits per pixel, not 8"},
    {"zero_masks",
     [] {
         return buildBmp(masked({0, 0, 0}));
     },
     "colour masks are all zero"},
    {"non_contiguous_mask",
     [] {
         // 0x0F0F has bits 0 to 3 and 8 to 11 set with a gap between them, so no single shift and
         // width describes the channel.
         return buildBmp(masked({0x0F0F, 0x00F0, 0}));
     },
     "colour mask 0x00000F0F is not contiguous"},
    {"mask_wider_than_pixel",
     [] {
         // 0x1F0000 covers bits 16 to 20, all above the top bit of a 16-bit pixel.
         return buildBmp(masked({0x1F0000, 0x07E0, 0x001F}));
     },
     "colour mask 0x001F0000 does not fit in 16 bits per pixel"},
    {"masks_cut_by_file_end",
     [] {
         // The three masks sit right after the info header, from 54 to 66. Ending at 60 leaves one
         // and a half of them.
         return cut(buildBmp(masked({0xF800, 0x07E0, 0x001F})), 60);
     },
     "header is truncated"},
    {"bitfields_with_24_bits",
     [] {
         return buildBmp(masked({0xFF0000, 0xFF00, 0xFF}, 24));
     },
     "colour masks need 16 or 32 bits per pixel, not 24"},
    {"bits_per_pixel_0", [] { return with(kOnePixel, [](BmpFields& f) { f.bitsPerPixel = 0; }); },
     "bad bits per pixel 0"},
    {"bits_per_pixel_12", [] { return with(kOnePixel, [](BmpFields& f) { f.bitsPerPixel = 12; }); },
     "bad bits per pixel 12"},
    {"bits_per_pixel_64", [] { return with(kOnePixel, [](BmpFields& f) { f.bitsPerPixel = 64; }); },
     "64-bit BMP files are not supported"},
    {"compression_7", [] { return with(kOnePixel, [](BmpFields& f) { f.compression = 7; }); },
     "compression method 7 is not supported"},
    {"jpeg_in_info_header", [] { return with(kOnePixel, [](BmpFields& f) { f.compression = 4; }); },
     "JPEG-compressed BMP files are not supported"},
    {"png_in_v5_header",
     [] {
         return with(kOnePixel, [](BmpFields& f) {
             f.headerSize = 124;
             f.compression = 5;
         });
     },
     "PNG-compressed BMP files are not supported"},
    {"huffman_in_os2_header",
     [] {
         // Compression numbers depend on the header: 3 means colour masks after a 40-byte header
         // but Huffman 1D after the 64-byte one. The error must name the right method.
         return with(paletted(8, 1, 1), [](BmpFields& f) {
             f.headerSize = 64;
             f.compression = 3;
         });
     },
     "Huffman 1D-compressed BMP files are not supported"},
    {"rle24_in_os2_header",
     [] {
         // The same holds for 4, which is JPEG in jpeg_in_info_header and RLE24 here.
         return with(kOnePixel, [](BmpFields& f) {
             f.headerSize = 64;
             f.compression = 4;
         });
     },
     "RLE24-compressed BMP files are not supported"},
};

// The case name becomes part of the test name, so it must be unique in the table and use just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Headers, HostileFile, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirelith::testing
