// Headers at and past the size limits, where width x height x depth, row padding or offsets would
// overflow narrower arithmetic. Decoding the bytes, loading the file whole and loading it paged
// must agree: the same error, or the same pixels.
#include "bitmap_pixels.h"
#include "bmp/bmp_reader.h"
#include "bmp_builder.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace mirelith::testing {
namespace {

struct LimitCase {
    const char* name;
    std::function<std::vector<std::uint8_t>()> bytes;
    const char* error; // "" when the file must decode
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

BmpFields sized(std::int32_t width, std::int32_t height, std::uint16_t bpp, std::uint32_t headerSize = 40) {
    BmpFields f;
    f.headerSize = headerSize;
    f.width = width;
    f.height = height;
    f.bitsPerPixel = bpp;
    if (bpp <= 8) {
        f.coloursUsed = 2;
        f.palette = {makeRgb(0, 0, 0), makeRgb(255, 255, 255)};
    }
    f.pixels.assign(8, 0x5A);
    return f;
}

BmpFields rle8Of(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> stream) {
    BmpFields f = sized(width, height, 8);
    f.compression = 1;
    f.pixels = std::move(stream);
    return f;
}

const std::int32_t kLimitSide = 1 << 14; // kLimitSide squared is the most pixels allowed

const LimitCase kCases[] = {
    {"core_header_largest_sides", [] { return buildBmp(sized(65535, 65535, 24, 12)); },
     "width 65535 x height 65535 is too large"},
    {"short_os2_header_widest", [] { return buildBmp(sized(std::numeric_limits<std::int32_t>::max(), 1, 24, 16)); },
     "width 2147483647 x height 1 is too large"},
    {"tallest_top_down", [] { return buildBmp(sized(1, -std::numeric_limits<std::int32_t>::max(), 24)); },
     "width 1 x height 2147483647 is too large"},
    // One row of 2^28 pixels at 32 bits is 1 GiB: its stride needs more than 32 bits of bits.
    {"widest_row_allowed_32_bit", [] { return buildBmp(sized(1 << 28, 1, 32)); }, "pixel data is truncated"},
    {"widest_row_allowed_1_bit", [] { return buildBmp(sized((1 << 28) - 1, 1, 1)); }, "pixel data is truncated"},
    {"tallest_allowed_padded_rows", [] { return buildBmp(sized(1, -(1 << 28), 8)); }, "pixel data is truncated"},
    {"square_at_the_limit_bitfields", [] { return buildBmp(sized(kLimitSide, kLimitSide, 32)); },
     "pixel data is truncated"},
    {"one_pixel_past_the_limit", [] { return buildBmp(sized(kLimitSide, kLimitSide + 1, 24)); },
     "width 16384 x height 16385 is too large"},
    // RLE is allowed 256 pixels a byte of stream, and not one more.
    {"rle_at_its_ratio",
     [] {
         return buildBmp(rle8Of(512, 1, {0, 1}));
     },
     ""},
    {"rle_past_its_ratio",
     [] {
         return buildBmp(rle8Of(513, 1, {0, 1}));
     },
     "width 513 x height 1 is too large for 2 bytes of RLE data"},
    {"pixel_offset_at_the_end",
     [] {
         BmpFields f = sized(1, 1, 24);
         f.pixels.clear();
         return buildBmp(f);
     },
     "pixel data is truncated"},
    {"file_size_field_lies",
     [] {
         BmpFields f = sized(2, 2, 24);
         f.pixels = packRows(2, 2, 24, [](std::int32_t x, std::int32_t y) { return makeRgb(x * 90, y * 90, 7); });
         f.fileSize = 0xFFFFFFFF;
         return buildBmp(f);
     },
     ""},
    {"alpha_masks_cut",
     [] {
         BmpFields f = sized(1, 1, 32);
         f.compression = 6;
         f.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
         std::vector<std::uint8_t> b = buildBmp(f);
         b.resize(14 + 40 + 14);
         return b;
     },
     "header is truncated"},
    // The palette runs into pixels that start three bytes after the header: no whole entry fits.
    {"pixels_inside_the_first_palette_entry",
     [] {
         BmpFields f = sized(4, 1, 8);
         f.pixelOffset = 14 + 40 + 3;
         std::vector<std::uint8_t> b = buildBmp(f);
         b.resize(14 + 40 + 3 + 4);
         return b;
     },
     ""},
    // Pixels beyond what a paged load reads up front.
    {"pixels_after_a_large_gap",
     [] {
         BmpFields f = sized(3, 2, 24);
         f.gapBeforePixels = 70000;
         f.pixels = packRows(3, 2, 24, [](std::int32_t x, std::int32_t y) { return makeRgb(x, y, 200); });
         return buildBmp(f);
     },
     ""},
};

class LimitHeader : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LimitHeader, DecodeAndBothLoadsAgree) {
    const LimitCase& c = GetParam();
    TempDir dir;
    const std::vector<std::uint8_t> bytes = c.bytes();
    const std::string path = dir.path("limit.bmp");
    writeBytes(path, bytes);
    const Result<Bitmap> decoded = decodeBmp(bytes, "fixture");
    const Result<Bitmap> whole = loadBmpFile(path, {}, LoadMode::Whole);
    const Result<Bitmap> paged = loadBmpFile(path, {}, LoadMode::Paged);
    if (*c.error != '\0') {
        ASSERT_FALSE(decoded || whole || paged) << "decoded";
        EXPECT_EQ(decoded.message(), std::string("fixture: ") + c.error);
        EXPECT_EQ(whole.message(), path + ": " + c.error);
        EXPECT_EQ(paged.message(), path + ": " + c.error);
        return;
    }
    ASSERT_TRUE(decoded) << decoded.message();
    ASSERT_TRUE(whole) << whole.message();
    ASSERT_TRUE(paged) << paged.message();
    EXPECT_EQ(whole->info(), decoded->info());
    EXPECT_EQ(paged->info(), decoded->info());
    EXPECT_EQ(pixelsOf(whole.value()), pixelsOf(decoded.value()));
    EXPECT_EQ(pixelsOf(paged.value()), pixelsOf(decoded.value()));
    EXPECT_TRUE(paged->encode() == decoded->encode());
}

INSTANTIATE_TEST_SUITE_P(Limits, LimitHeader, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirelith::testing
