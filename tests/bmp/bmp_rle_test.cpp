// RLE8 and RLE4 streams written by hand, each decoded against a grid of palette indices.
#include "bitmap_pixels.h"
#include "bmp/bmp_reader.h"
#include "bmp_builder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace mirelith::testing {
namespace {

// palette[0] is not black, so skipped pixels (colour 0) and indices past the palette (black) differ.
std::vector<ColorRef> rlePalette() {
    std::vector<ColorRef> palette;
    for (unsigned i = 0; i < 16; ++i) {
        palette.push_back(makeRgb(10 + i * 15, 200 - i * 7, 3 + i));
    }
    return palette;
}

struct RleCase {
    const char* name;
    unsigned bpp;
    std::int32_t width;
    std::int32_t height; // negative for top-down
    std::vector<std::uint8_t> stream;
    // Rows from the top, '/' between them: a hex digit is that palette entry, 'k' is black.
    const char* expected;
};

std::vector<ColorRef> gridColours(const std::string& grid, const std::vector<ColorRef>& palette) {
    std::vector<ColorRef> colours;
    for (const char c : grid) {
        if (c == '/') {
            continue;
        }
        colours.push_back(c == 'k' ? 0 : palette[std::stoul(std::string(1, c), nullptr, 16)]);
    }
    return colours;
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RleCase& c, std::ostream* os) {
    *os << c.name;
}

class RleStream : public ::testing::TestWithParam<RleCase> {};

TEST_P(RleStream, PaintsTheExpectedPixels) {
    const RleCase& c = GetParam();
    BmpFields f;
    f.width = c.width;
    f.height = c.height;
    f.bitsPerPixel = static_cast<std::uint16_t>(c.bpp);
    f.compression = c.bpp == 8 ? 1 : 2;
    f.palette = rlePalette();
    f.coloursUsed = 16;
    f.pixels = c.stream;
    const Result<Bitmap> picture = decodeBmp(buildBmp(f), "fixture");
    ASSERT_TRUE(picture) << picture.message();
    EXPECT_EQ(picture->info(), (BitmapInfo{c.width, std::abs(c.height), static_cast<std::int16_t>(c.bpp)}));
    EXPECT_EQ(pixelsOf(picture.value()), gridColours(c.expected, f.palette));
}

const RleCase kRleCases[] = {
    {"encoded_runs_and_line_ends", 8, 4, 3, {4, 1, 0, 0, 2, 2, 2, 3, 0, 0, 1, 4, 3, 5, 0, 1}, "4555/2233/1111"},
    {"absolute_runs_odd_one_padded",
     8,
     4,
     3,
     {0, 3, 1, 2, 3, 0, 1, 4, 0, 0, 0, 4, 5, 6, 7, 8, 0, 0, 4, 9, 0, 1},
     "9999/5678/1234"},
    {"delta_skips_leave_colour_0", 8, 4, 3, {1, 1, 0, 2, 2, 1, 1, 2, 0, 1}, "0000/0002/1000"},
    {"early_end_of_bitmap_leaves_colour_0", 8, 4, 3, {2, 3, 0, 1}, "0000/0000/3300"},
    {"stream_without_end_stops_at_file_end", 8, 4, 3, {4, 5, 0, 0, 2, 6}, "0000/6600/5555"},
    {"encoded_run_past_row_end_is_cut", 8, 4, 3, {9, 7, 0, 0, 1, 8, 0, 1}, "0000/8000/7777"},
    {"absolute_run_past_row_end_is_cut", 8, 4, 3, {0, 6, 1, 2, 3, 4, 5, 6, 0, 0, 1, 9, 0, 1}, "0000/9000/1234"},
    {"rows_past_the_top_are_dropped",
     8,
     4,
     3,
     {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 0, 4, 4, 0, 0, 4, 5, 0, 1},
     "3333/2222/1111"},
    {"delta_past_the_picture_ends_it", 8, 4, 3, {1, 1, 0, 2, 255, 255, 4, 2, 0, 1}, "0000/0000/1000"},
    {"absolute_run_cut_by_file_end", 8, 4, 3, {0, 8, 1, 2}, "0000/0000/1200"},
    {"delta_cut_by_file_end", 8, 4, 3, {1, 3, 0, 2, 5}, "0000/0000/3000"},
    {"index_past_palette_is_black", 8, 4, 1, {2, 200, 0, 1}, "kk00"},
    // Top-down RLE is not allowed, but its first stream row is plainly the top one.
    {"top_down_starts_at_the_top", 8, 4, -3, {4, 1, 0, 0, 4, 2, 0, 1}, "1111/2222/0000"},
    {"rle4_encoded_run_alternates_nibbles", 4, 5, 2, {5, 0x12, 0, 0, 3, 0x34, 0, 1}, "34300/12121"},
    {"rle4_absolute_runs_padded_to_words",
     4,
     5,
     2,
     {0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 0, 3, 0x67, 0x80, 0, 1},
     "67800/12345"},
    {"rle4_run_past_row_end_is_cut", 4, 5, 2, {7, 0x9A, 0, 0, 1, 0xB0, 0, 1}, "B0000/9A9A9"},
    // Two pixels need at most 4 * 2 + 2 + 2 bytes; three empty deltas use them all up.
    {"nothing_past_the_longest_useful_stream_is_read", 8, 2, 1, {0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 2, 1, 0, 1}, "00"},
};

INSTANTIATE_TEST_SUITE_P(Streams, RleStream, ::testing::ValuesIn(kRleCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirelith::testing
