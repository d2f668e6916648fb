// Decoding of palette and bit-field pictures built in memory, for every header layout.
#include "bitmap_pixels.h"
#include "bmp/bmp_reader.h"
#include "bmp_builder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace mirelith::testing {
namespace {

// Each test fills a BmpFields, packs its pixels with packRows, turns it into file bytes with
// buildBmp and checks what decodeBmp makes of them. The indexed cases run header layouts against
// depths and row orders, the PaletteSize tests cover palettes that are short, long, cut off or
// followed by a gap, and the mask cases check how channels are scaled. The palette built here
// gives every entry up to 256 its own blue, 255 - i, so a wrong index shows up as a wrong colour.
std::vector<ColorRef> distinctPalette(std::size_t entries) {
    std::vector<ColorRef> palette;
    for (std::size_t i = 0; i < entries; ++i) {
        palette.push_back(makeRgb(static_cast<unsigned>(i * 37 + 11), static_cast<unsigned>(i * 91 + 5),
                                  static_cast<unsigned>(255 - i)));
    }
    return palette;
}

// One combination of header layout, depth and row order; indexedCases lists those that are run.
struct IndexedCase {
    std::uint32_t headerSize;
    unsigned bpp;
    bool topDown;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const IndexedCase& c, std::ostream* os) {
    *os << "h" << c.headerSize << " bpp " << c.bpp << (c.topDown ? " top-down" : "");
}

class IndexedPicture : public ::testing::TestWithParam<IndexedCase> {};

// 13 pixels a row puts pixels in every bit position and leaves a partial byte and padding.
TEST_P(IndexedPicture, EveryPixelHasItsPaletteColour) {
    const IndexedCase c = GetParam();
    const std::int32_t width = 13;
    const std::int32_t height = 5;
    const unsigned colours = 1u << c.bpp;
    // Both factors are odd and the colour count is a power of two, so neighbours differ at every
    // depth. Pixel (2, 1) gives 17, which is index 1 at 4 bits and 17 at 8 bits.
    auto index = [&](std::int32_t x, std::int32_t y) { return static_cast<std::uint32_t>(x * 7 + y * 3) % colours; };

    BmpFields f;
    f.headerSize = c.headerSize;
    f.width = width;
    // A negative height marks rows stored from the top. packRows gets the same flag below, since
    // header and row order must agree for the expected pixels to stay the same.
    f.height = c.topDown ? -height : height;
    f.bitsPerPixel = static_cast<std::uint16_t>(c.bpp);
    f.palette = distinctPalette(colours);
    f.pixels = packRows(width, height, c.bpp, index, c.topDown);
    const Result<Bitmap> picture = decodeBmp(buildBmp(f), "fixture");
    ASSERT_TRUE(picture) << picture.message();

    // The height comes back positive for top-down files too, and the depth stays that of the file.
    EXPECT_EQ(picture->info(), (BitmapInfo{width, height, static_cast<std::int16_t>(c.bpp)}));
    EXPECT_FALSE(holds<FileBytes24>(picture.value()));
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            // Stops at the first wrong pixel, as one bad row would otherwise give a long list of
            // failures.
            ASSERT_EQ(picture->pixel(x, y), f.palette[index(x, y)]) << "x " << x << " y " << y;
        }
    }
}

// Six headers by four depths give 24 bottom-up cases, and the five headers larger than 12 bytes
// add 20 top-down ones, 44 in all.
std::vector<IndexedCase> indexedCases() {
    std::vector<IndexedCase> cases;
    for (const std::uint32_t headerSize : {12u, 16u, 40u, 64u, 108u, 124u}) {
        for (const unsigned bpp : {1u, 2u, 4u, 8u}) {
            cases.push_back({headerSize, bpp, false});
            if (headerSize > 12) { // the core header's height is unsigned
                cases.push_back({headerSize, bpp, true});
            }
        }
    }
    return cases;
}

// Test names must be unique and keep to letters, digits and underscores, for example
// h40_bpp4_topdown.
INSTANTIATE_TEST_SUITE_P(Layouts, IndexedPicture, ::testing::ValuesIn(indexedCases()), [](const auto& info) {
    return "h" + std::to_string(info.param.headerSize) + "_bpp" + std::to_string(info.param.bpp) +
           (info.param.topDown ? "_topdown" : "");
});

// A 4-bit picture whose palette holds only 3 colours; index 15 is past it.
TEST(PaletteSize, IndexPastThePaletteIsBlackNotColourZero) {
    BmpFields f;
    f.width = 4;
    f.bitsPerPixel = 4;
    f.coloursUsed = 3;
    // Entry 0 is deliberately not black, so falling back to colour 0 for a bad index would be
    // noticed.
    f.palette = {makeRgb(9, 9, 9), makeRgb(1, 2, 3), makeRgb(4, 5, 6)};
    // Pixels 0 to 2 use the three entries in order and pixel 3 uses index 15.
    f.pixels = packRows(4, 1, 4, [](std::int32_t x, std::int32_t) { return x == 3 ? 15u : static_cast<unsigned>(x); });
    const Result<Bitmap> picture = decodeBmp(buildBmp(f), "fixture");
    ASSERT_TRUE(picture) << picture.message();
    EXPECT_EQ(pixelsOf(picture.value()),
              (std::vector<ColorRef>{makeRgb(9, 9, 9), makeRgb(1, 2, 3), makeRgb(4, 5, 6), 0}));
}

TEST(PaletteSize, CountAbove256UsesTheFirst256AndFindsThePixels) {
    BmpFields f;
    f.width = 2;
    f.bitsPerPixel = 8;
    f.coloursUsed = 300;
    // All 300 entries are written, so the pixels start after entry 299. Taking them to start after
    // entry 255 would read palette bytes as indices.
    f.palette = distinctPalette(300);
    // 255 is the largest index 8 bits can hold and so the last entry that can be used.
    f.pixels = packRows(2, 1, 8, [](std::int32_t x, std::int32_t) { return x == 0 ? 255u : 7u; });
    const Result<Bitmap> picture = decodeBmp(buildBmp(f), "fixture");
    ASSERT_TRUE(picture) << picture.message();
    EXPECT_EQ(pixelsOf(picture.value()), (std::vector<ColorRef>{f.palette[255], f.palette[7]}));
}

// The core header has no colour count, so 256 entries are implied; only 4 fit before the pixels.
TEST(PaletteSize, PaletteRunningIntoThePixelsIsCutThere) {
    BmpFields f;
    f.headerSize = 12;
    f.width = 3;
    f.bitsPerPixel = 8;
    f.palette = distinctPalette(4);
    // Index 3 is the last entry that fits and index 4 the first that does not. Without the cut,
    // entry 4 would be made of the pixel bytes themselves instead of being black.
    f.pixels = packRows(3, 1, 8, [](std::int32_t x, std::int32_t) { return std::vector<unsigned>{3, 0, 4}[x]; });
    const Result<Bitmap> picture = decodeBmp(buildBmp(f), "fixture");
    ASSERT_TRUE(picture) << picture.message();
    EXPECT_EQ(pixelsOf(picture.value()), (std::vector<ColorRef>{f.palette[3], f.palette[0], 0}));
}

TEST(PaletteSize, GapBeforeThePixelsIsSkipped) {
    BmpFields f;
    f.width = 2;
    f.bitsPerPixel = 1;
    f.coloursUsed = 2;
    f.palette = {makeRgb(0, 0, 255), makeRgb(255, 0, 0)};
    // The pixels must be found by the offset in the file header; counting on from the end of the
    // palette would land in the gap.
    f.gapBeforePixels = 100;
    f.pixels = packRows(2, 1, 1, [](std::int32_t x, std::int32_t) { return static_cast<unsigned>(x); });
    const Result<Bitmap> picture = decodeBmp(buildBmp(f), "fixture");
    ASSERT_TRUE(picture) << picture.message();
    EXPECT_EQ(pixelsOf(picture.value()), (std::vector<ColorRef>{makeRgb(0, 0, 255), makeRgb(255, 0, 0)}));
}

// One raw pixel value with the masks that split it and the colour it should give. Masks are in the
// order red, green, blue and, where there is a fourth, alpha.
struct MaskCase {
    const char* name;
    std::uint32_t headerSize;
    std::uint32_t compression;
    unsigned bpp;
    std::vector<std::uint32_t> masks; // empty for the defaults of compression 0
    std::uint32_t pixel;
    ColorRef expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes its cases from kMaskCases.
class MaskedPixel : public ::testing::TestWithParam<MaskCase> {};

// A 3x2 picture of one pixel value; the odd width makes 16-bit rows need padding.
TEST_P(MaskedPixel, ScalesEachChannelToEightBits) {
    const MaskCase& c = GetParam();
    BmpFields f;
    f.headerSize = c.headerSize;
    f.width = 3;
    f.height = 2;
    f.bitsPerPixel = static_cast<std::uint16_t>(c.bpp);
    f.compression = c.compression;
    f.masks = c.masks;
    f.pixels = packRows(3, 2, c.bpp, [&](std::int32_t, std::int32_t) { return c.pixel; });
    const Result<Bitmap> picture = decodeBmp(buildBmp(f), "fixture");
    ASSERT_TRUE(picture) << picture.message();
    EXPECT_EQ(picture->bitsPerPixel(), static_cast<std::int16_t>(c.bpp));
    // Six pixels, 3 by 2. Wrong row padding would shift the second row and change its 16-bit
    // values.
    EXPECT_EQ(pixelsOf(picture.value()), std::vector<ColorRef>(6, c.expected));
}

// A channel value v out of a largest value m becomes v * 255 / m, rounded to nearest. In the 565
// case red 1 of 31 is 8.2 and gives 8, green 33 of 63 is 133.6 and gives 134, and blue 2 of 31 is
// 16.5 less a little and gives 16.
const MaskCase kMaskCases[] = {
    // 3 of 31 is 24.7: rounding gives 25 where bit replication would give 24.
    {"default555", 40, 0, 16, {}, (3u << 10) | (16u << 5) | 31u, makeRgb(25, 132, 255)},
    {"default555_top_bit_ignored", 40, 0, 16, {}, 0x8000u | (31u << 10), makeRgb(255, 0, 0)},
    {"bitfields565_after_header",
     40,
     3,
     16,
     {0xF800, 0x07E0, 0x001F},
     (1u << 11) | (33u << 5) | 2u,
     makeRgb(8, 134, 16)},
    {"default888_top_byte_ignored", 40, 0, 32, {}, 0xAB102030u, makeRgb(0x10, 0x20, 0x30)},
    {"bitfields_10_10_10",
     40,
     3,
     32,
     {0x3FF00000, 0x000FFC00, 0x000003FF},
     (512u << 20) | (1u << 10) | 1023u,
     makeRgb(128, 0, 255)},
    {"masks_in_v2_header", 52, 3, 32, {0x000000FF, 0x0000FF00, 0x00FF0000}, 0x00030201u, makeRgb(1, 2, 3)},
    {"masks_in_v3_header_alpha_dropped",
     56,
     3,
     32,
     {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
     0x7F405060u,
     makeRgb(0x40, 0x50, 0x60)},
    {"masks_in_v5_header", 124, 3, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0x1234u, makeRgb(34, 51, 68)},
    {"alphabitfields_after_header",
     40,
     6,
     32,
     {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF},
     0x11223344u,
     makeRgb(0x33, 0x22, 0x11)},
    {"zero_mask_channel_is_black", 40, 3, 16, {0xFF00, 0x00FF, 0}, 0xFFFFu, makeRgb(255, 255, 0)},
    {"one_bit_channel", 40, 3, 16, {0x0001, 0x0002, 0x0004}, 0x0005u, makeRgb(255, 0, 255)},
    // Needs 64-bit arithmetic: 2^31 * 255 overflows 32 bits.
    {"full_width_mask", 40, 3, 32, {0xFFFFFFFF, 0, 0}, 0x80000000u, makeRgb(128, 0, 0)},
    {"overlapping_masks", 40, 3, 16, {0x00FF, 0x00FF, 0x000F}, 0x00F3u, makeRgb(0xF3, 0xF3, 51)},
    // Compression 0 ignores the masks a v4 header carries.
    {"v4_header_masks_ignored_without_bitfields",
     108,
     0,
     32,
     {0x000000FF, 0x0000FF00, 0x00FF0000},
     0x00010203u,
     makeRgb(1, 2, 3)},
};

// The case name becomes part of the test name, so a new case needs a unique one made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Masks, MaskedPixel, ::testing::ValuesIn(kMaskCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirelith::testing
