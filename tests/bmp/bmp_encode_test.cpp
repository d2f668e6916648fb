// A decoded picture saves as a plain bottom-up 24-bit file with a 40-byte header.
#include "bitmap_pixels.h"
#include "bmp/bmp_reader.h"
#include "bmp/bmp_writer.h"
#include "bmp_builder.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirelith::testing {
namespace {

// Pictures are made from colours or from a decoded palette file, encoded, and then checked byte by
// byte or by decoding them again. The two little-endian readers pick header fields out of the
// encoded bytes; they do no bounds check, so the size must be asserted first. The top byte is
// widened to unsigned before its shift, because a byte promotes to int and a value of 128 or more
// would reach the sign bit. The remaining tests cover edited pixels, stray top bytes and a null
// picture.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

TEST(EncodeColours, WritesHeaderRowsAndPadding) {
    // 3 pixels of 3 bytes: each row needs 3 bytes of padding.
    const std::vector<ColorRef> colours = {makeRgb(1, 2, 3),    makeRgb(4, 5, 6),    makeRgb(7, 8, 9),
                                           makeRgb(10, 11, 12), makeRgb(13, 14, 15), makeRgb(16, 17, 18)};
    // Colours are given row by row from the top. The depth of 8 is kept in info(), but encode()
    // writes 24 bits all the same.
    const Bitmap picture = Bitmap::fromColours(3, 2, 8, colours);
    EXPECT_EQ(picture.info(), (BitmapInfo{3, 2, 8}));
    const std::vector<std::uint8_t> file = picture.encode();

    // 14 bytes of file header and 40 of info header, then two rows of 9 colour bytes and 3 of
    // padding: 78 in all. This has to stop the test on failure, as the reads below index into the
    // file.
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(le32(file, 2), file.size()); // bfSize
    EXPECT_EQ(le32(file, 10), 54u);        // bfOffBits
    EXPECT_EQ(le32(file, 14), 40u);        // biSize
    EXPECT_EQ(le32(file, 18), 3u);
    EXPECT_EQ(le32(file, 22), 2u); // positive: bottom-up
    EXPECT_EQ(le16(file, 26), 1);
    EXPECT_EQ(le16(file, 28), 24);
    EXPECT_EQ(le32(file, 30), 0u); // uncompressed
    // The image size counts padding: 2 rows of 12 bytes.
    EXPECT_EQ(le32(file, 34), 24u);

    // The bottom row comes first, blue-green-red, then zero padding.
    const std::vector<std::uint8_t> rows(file.begin() + 54, file.end());
    EXPECT_EQ(rows, (std::vector<std::uint8_t>{12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0, //
                                               3,  2,  1,  6,  5,  4,  9,  8,  7,  0, 0, 0}));

    const Result<Bitmap> again = decodeBmp(file, "encoded");
    ASSERT_TRUE(again) << again.message();
    EXPECT_TRUE(holds<FileBytes24>(again.value()));
    EXPECT_EQ(pixelsOf(again.value()), colours);
}

TEST(EncodeColours, DecodedPaletteFileKeepsWrittenPixels) {
    BmpFields f;
    f.width = 5;
    // Stored top-down, so the save below also has to turn the rows round.
    f.height = -4;
    f.bitsPerPixel = 4;
    f.palette = {makeRgb(255, 0, 0), makeRgb(0, 255, 0)};
    f.coloursUsed = 2;
    f.pixels = packRows(
        5, 4, 4, [](std::int32_t x, std::int32_t y) { return (x + y) & 1u; }, true);
    Result<Bitmap> picture = decodeBmp(buildBmp(f), "fixture");
    ASSERT_TRUE(picture) << picture.message();
    ASSERT_FALSE(holds<FileBytes24>(picture.value()));

    // Values no palette entry holds, and a stray top byte that must not reach the file.
    picture->setPixel(4, 0, makeRgb(0x12, 0x34, 0x56));
    // Pixel (0, 3) is number 3 * 5 + 0 = 15 in the row-by-row list checked below.
    picture->setPixel(0, 3, 0xFF000000u | makeRgb(1, 1, 1));
    const std::vector<ColorRef> before = pixelsOf(picture.value());
    EXPECT_EQ(before[4], makeRgb(0x12, 0x34, 0x56));
    EXPECT_EQ(before[15], makeRgb(1, 1, 1));

    const Result<Bitmap> saved = decodeBmp(picture->encode(), "saved");
    ASSERT_TRUE(saved) << saved.message();
    // The 4-bit depth is not kept: what is saved is 24-bit, with a positive height.
    EXPECT_EQ(saved->info(), (BitmapInfo{5, 4, 24}));
    EXPECT_EQ(pixelsOf(saved.value()), before);
}

TEST(EncodeColours, FromColoursDropsTheTopByte) {
    // Depth 32 is given on purpose: even then the top byte 0xAB is not kept as alpha.
    const Bitmap picture = Bitmap::fromColours(1, 1, 32, {0xAB010203u});
    EXPECT_EQ(picture.pixel(0, 0), 0x010203u);
}

TEST(EncodeColours, NullPictureEncodesToNothingAndDoesNotSave) {
    const Bitmap none;
    EXPECT_TRUE(none.isNull());
    EXPECT_TRUE(none.encode().empty());
    // The folder is not expected to exist, yet the error is about the picture, so that check has
    // to come before the file is opened.
    const Status saved = saveBmpFile(none, "/nonexistent-folder/x.bmp");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.message(), "/nonexistent-folder/x.bmp: there is no picture to save");
}

} // namespace
} // namespace mirelith::testing
