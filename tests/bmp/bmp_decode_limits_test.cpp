// A caller's pixel limit: a picture within it decodes as it would without one, a larger one is
// refused the same way by every route, whatever its coding, a bad file still says what is wrong
// with it, and no limit lifts the reader's own.
#include "bitmap_pixels.h"
#include "bmp/bmp_reader.h"
#include "bmp_builder.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace mirelith::testing {
namespace {

// Small builders make one picture size in four codings, and kCodings lets the tests loop over
// them. Each file's bytes go through decodeEveryWay, which returns one result per route for
// comparison with a decode without a limit. The limit of 12 pixels is small enough to be met
// exactly, by 4x3 or 12x1, or passed by a single pixel, by 13x1. The last two tests call decodeBmp
// directly to fix which error wins when a file has more than one fault.
constexpr DecodeLimits kTwelvePixels{.pixels = 12};

// Gives index 0 or 1, so two palette entries are enough and neighbouring pixels differ.
std::uint32_t checker(std::int32_t x, std::int32_t y) {
    return static_cast<std::uint32_t>((x + y) % 2);
}

BmpFields fieldsOf(std::int32_t width, std::int32_t height, std::uint16_t bpp) {
    BmpFields f;
    f.width = width;
    f.height = height;
    f.bitsPerPixel = bpp;
    return f;
}

std::vector<std::uint8_t> rgb24(std::int32_t width, std::int32_t height) {
    return makeBmp24(width, height, [](std::int32_t x, std::int32_t y) {
        return makeRgb(static_cast<unsigned>(x) * 40, static_cast<unsigned>(y) * 40, 9);
    });
}

std::vector<std::uint8_t> indexed8(std::int32_t width, std::int32_t height) {
    BmpFields f = fieldsOf(width, height, 8);
    f.palette = {makeRgb(1, 2, 3), makeRgb(200, 100, 50)};
    f.pixels = packRows(width, height, 8, checker);
    return buildBmp(f);
}

// One run of colour 1 a row.
std::vector<std::uint8_t> rle8(std::int32_t width, std::int32_t height) {
    BmpFields f = fieldsOf(width, height, 8);
    f.compression = 1;
    f.palette = {makeRgb(1, 2, 3), makeRgb(200, 100, 50)};
    for (std::int32_t y = 0; y < height; ++y) {
        // An encoded run of width pixels of colour 1, then 0, 0 to end the row. The count is a
        // single byte, so width must stay at or below 255; the tests go no further than 13.
        f.pixels.insert(f.pixels.end(), {static_cast<std::uint8_t>(width), 1, 0, 0});
    }
    // The pair 0, 1 marks the end of the bitmap.
    f.pixels.insert(f.pixels.end(), {0, 1});
    return buildBmp(f);
}

std::vector<std::uint8_t> bitFields32(std::int32_t width, std::int32_t height) {
    BmpFields f = fieldsOf(width, height, 32);
    f.compression = 3;
    f.masks = {0xFF0000, 0x00FF00, 0x0000FF};
    f.pixels = packRows(width, height, 32, [](std::int32_t x, std::int32_t y) {
        // The factor reaches 13 at most here, giving 0xD1A270, which still fits the 24 bits the
        // masks cover. From 16 on it would spill into the unmasked top byte.
        return 0x102030u * static_cast<std::uint32_t>(1 + x + y);
    });
    return buildBmp(f);
}

struct Coding {
    const char* name;
    std::function<std::vector<std::uint8_t>(std::int32_t width, std::int32_t height)> file;
};

const Coding kCodings[] = {
    {"rgb24", rgb24},
    {"indexed8", indexed8},
    {"rle8", rle8},
    {"bitfields32", bitFields32},
};

// The picture, or the error, by the three routes in: bytes, a file read whole, a file paged.
std::vector<Result<Bitmap>> decodeEveryWay(const std::vector<std::uint8_t>& bytes, const std::string& path,
                                           const DecodeLimits& limits) {
    // The file must be on disk before the two loads below. The bytes route gets the same path as
    // its name, so that error texts can be compared word for word.
    writeBytes(path, bytes);
    std::vector<Result<Bitmap>> results;
    results.push_back(decodeBmp(bytes, path, limits));
    results.push_back(loadBmpFile(path, {}, LoadMode::Whole, {}, limits));
    results.push_back(loadBmpFile(path, {}, LoadMode::Paged, {}, limits));
    return results;
}

TEST(DecodeLimits, PicturesUpToTheLimitDecodeAsWithoutIt) {
    TempDir dir;
    for (const Coding& coding : kCodings) {
        // 4x3 and 12x1 hold exactly 12 pixels, so a check that refused the limit itself would fail
        // here.
        for (const auto& [width, height] : {std::pair{4, 3}, std::pair{12, 1}, std::pair{1, 1}}) {
            SCOPED_TRACE(std::string(coding.name) + " " + std::to_string(width) + "x" + std::to_string(height));
            const std::vector<std::uint8_t> bytes = coding.file(width, height);
            const Result<Bitmap> unlimited = decodeBmp(bytes, "unlimited");
            ASSERT_TRUE(unlimited) << unlimited.message();
            // The returned vector lives until this loop ends, so its pictures are gone before the
            // next case rewrites fits.bmp.
            for (const Result<Bitmap>& limited : decodeEveryWay(bytes, dir.path("fits.bmp"), kTwelvePixels)) {
                ASSERT_TRUE(limited) << limited.message();
                EXPECT_EQ(limited->info(), unlimited->info());
                EXPECT_EQ(pixelsOf(limited.value()), pixelsOf(unlimited.value()));
            }
        }
    }
}

TEST(DecodeLimits, LargerPicturesAreRefusedByEveryRoute) {
    TempDir dir;
    for (const Coding& coding : kCodings) {
        // 13x1 and 1x13 are one pixel over in either direction; 4x4 has 16.
        for (const auto& [width, height] : {std::pair{4, 4}, std::pair{13, 1}, std::pair{1, 13}}) {
            SCOPED_TRACE(std::string(coding.name) + " " + std::to_string(width) + "x" + std::to_string(height));
            const std::vector<std::uint8_t> bytes = coding.file(width, height);
            // Shows that the file itself decodes, so the refusals below can come from nothing but
            // the limit.
            ASSERT_TRUE(decodeBmp(bytes, "unlimited"));
            const std::string path = dir.path("over.bmp");
            for (const Result<Bitmap>& limited : decodeEveryWay(bytes, path, kTwelvePixels)) {
                ASSERT_FALSE(limited);
                EXPECT_EQ(limited.message(), path + ": width " + std::to_string(width) + " x height " +
                                                 std::to_string(height) + " is too large (the limit is 12 pixels)");
                EXPECT_EQ(limited.kind(), ErrorKind::Limit);
            }
        }
    }
}

TEST(DecodeLimits, ABadFileSaysWhatIsWrongWithIt) {
    // 4x4 is over the limit too, yet the missing pixel data must be what is reported.
    const std::vector<std::uint8_t> headersOnly = buildBmp(fieldsOf(4, 4, 24));
    EXPECT_EQ(decodeBmp(headersOnly, "f", kTwelvePixels).message(), "f: pixel data is truncated");
    BmpFields badMasks = fieldsOf(4, 4, 32);
    badMasks.compression = 3;
    // The red mask has bits 12 to 15 and 20 to 23 set, with a gap between them.
    badMasks.masks = {0xF0F000, 0x00FF00, 0x0000FF};
    // 16 pixels of 4 bytes, so that truncation is not the fault found.
    badMasks.pixels.resize(64);
    EXPECT_EQ(decodeBmp(buildBmp(badMasks), "f", kTwelvePixels).message(),
              "f: colour mask 0x00F0F000 is not contiguous");
}

TEST(DecodeLimits, NoLimitLiftsTheReadersOwn) {
    // 70000 x 70000 is 4,900,000,000 pixels, more than 32 bits can count. The file has no pixel
    // data either, so the size must be refused before truncation is noticed, and the message names
    // no caller's limit.
    const std::vector<std::uint8_t> huge = buildBmp(fieldsOf(70000, 70000, 24));
    const Result<Bitmap> decoded =
        decodeBmp(huge, "f", DecodeLimits{.pixels = std::numeric_limits<std::uint64_t>::max()});
    EXPECT_EQ(decoded.message(), "f: width 70000 x height 70000 is too large");
    EXPECT_EQ(decoded.kind(), ErrorKind::Limit);
}

} // namespace
} // namespace mirelith::testing
