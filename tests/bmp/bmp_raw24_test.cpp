// Uncompressed 24-bit files are held as their own bytes: writing pixels changes those pixels'
// bytes and nothing else, whatever the header, padding, gaps or trailing data.
#include "bitmap_pixels.h"
#include "bmp/bmp_reader.h"
#include "bmp_builder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace mirelith::testing {
namespace {

// A case states only how it departs from a plain 40-byte header with the pixels straight after it;
// the height is fixed at three rows in the test.
struct RawCase {
    const char* name;
    std::int32_t width;
    bool topDown;
    std::uint32_t headerSize = 40;
    std::size_t gap = 0;
    std::size_t trailer = 0;
};

// Every pixel gets its own colour, so swapped rows or columns show. At most x is 6 and y is 2
// here, giving 241 and 142, so no channel outgrows a byte.
ColorRef colourAt(std::int32_t x, std::int32_t y) {
    return makeRgb(static_cast<unsigned>(x * 40 + 1), static_cast<unsigned>(y * 70 + 2), static_cast<unsigned>(x ^ y));
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RawCase& c, std::ostream* os) {
    *os << c.name;
}

class RawFile : public ::testing::TestWithParam<RawCase> {};

TEST_P(RawFile, WritesOnlyTheWrittenPixelsBytes) {
    const RawCase& c = GetParam();
    const std::int32_t width = c.width;
    const std::int32_t height = 3;
    // Rows are rounded up to a multiple of four bytes: width 3 needs 9 bytes and takes 12, width 4
    // needs 12 and takes 12.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;

    BmpFields f;
    f.headerSize = c.headerSize;
    f.width = width;
    f.height = c.topDown ? -height : height;
    f.gapBeforePixels = c.gap;
    f.trailer.assign(c.trailer, 0x5A);
    f.pixels = packRows(width, height, 24, colourAt, c.topDown);
    // Padding with something other than zero shows whether it is kept or rewritten.
    for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row) {
        for (std::size_t i = static_cast<std::size_t>(width) * 3; i < stride; ++i) {
            f.pixels[row * stride + i] = 0xEE;
        }
    }
    const std::vector<std::uint8_t> original = buildBmp(f);
    // The file header is 14 bytes, so the v5 case with a gap of 3 has its pixels at 14 + 124 + 3 =
    // 141.
    const std::size_t pixelOffset = 14 + c.headerSize + c.gap;

    Result<Bitmap> picture = decodeBmp(original, "fixture");
    ASSERT_TRUE(picture) << picture.message();
    ASSERT_TRUE(holds<FileBytes24>(picture.value()));
    EXPECT_EQ(picture->info(), (BitmapInfo{width, height, 24}));
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            ASSERT_EQ(picture->pixel(x, y), colourAt(x, y)) << "x " << x << " y " << y;
        }
    }
    // Before any write the file must come back whole, with the 0xEE padding, gap and trailer.
    EXPECT_EQ(picture->encode(), original);

    struct Write {
        std::int32_t x, y;
        ColorRef colour;
    };
    // The three pixels lie in rows 0, 2 and 1, so they stay distinct even at width 1 and no write
    // hides another.
    const std::vector<Write> writes = {
        {0, 0, makeRgb(1, 2, 3)}, {width - 1, height - 1, makeRgb(250, 251, 252)}, {width / 2, 1, makeRgb(7, 8, 9)}};
    std::vector<std::uint8_t> expected = original;
    for (const Write& w : writes) {
        picture->setPixel(w.x, w.y, w.colour);
        // Bottom-up files store the last row first, so row 0 of three is stored row 2.
        const std::size_t storedRow =
            c.topDown ? static_cast<std::size_t>(w.y) : static_cast<std::size_t>(height - 1 - w.y);
        const std::size_t at = pixelOffset + storedRow * stride + static_cast<std::size_t>(w.x) * 3;
        // The file holds blue, green, red, while a ColorRef has red in its low byte: makeRgb(1, 2,
        // 3) is stored as 3, 2, 1.
        expected[at] = static_cast<std::uint8_t>(w.colour >> 16);
        expected[at + 1] = static_cast<std::uint8_t>(w.colour >> 8);
        expected[at + 2] = static_cast<std::uint8_t>(w.colour);
    }
    EXPECT_EQ(picture->encode(), expected);

    const Result<Bitmap> reloaded = decodeBmp(picture->encode(), "saved");
    ASSERT_TRUE(reloaded) << reloaded.message();
    EXPECT_EQ(pixelsOf(reloaded.value()), pixelsOf(picture.value()));
    for (const Write& w : writes) {
        EXPECT_EQ(reloaded->pixel(w.x, w.y), w.colour);
    }
}

// Widths 1 to 4 give 1, 2, 3 and 0 padding bytes.
const RawCase kRawCases[] = {
    {"pad1_bottom_up", 1, false},
    {"pad2_bottom_up", 2, false},
    {"pad3_bottom_up", 3, false},
    {"no_pad_bottom_up", 4, false},
    {"pad1_top_down", 1, true},
    {"pad2_top_down", 2, true},
    {"pad3_top_down", 3, true},
    {"v5_header", 5, false, 124},
    {"v4_header_top_down", 6, true, 108},
    {"os2_core_header", 3, false, 12},
    {"gap_before_pixels", 6, false, 40, 37},
    {"bytes_after_pixels", 7, false, 40, 0, 50},
    {"v5_gap_and_trailer", 2, true, 124, 3, 1000},
};

INSTANTIATE_TEST_SUITE_P(Layouts, RawFile, ::testing::ValuesIn(kRawCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirelith::testing
