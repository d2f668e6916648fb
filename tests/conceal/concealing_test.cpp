/*
 * Checks the arithmetic of room and positions by itself, then conceals bytes in whole BMP files,
 * changes those files and reads them back. The file tests share one path: a Scene writes a picture
 * to a temporary directory, concealFile puts the bytes into a second file beside it, and uncovered
 * opens that file and gives either the bytes or the error as one string to compare. Pictures and
 * payloads are computed or seeded, so they are the same in each run and a test can build its
 * expected bytes again instead of keeping them.
 */
#include "conceal/concealed_layout.h"
#include "conceal/concealing.h"
#include "conceal/keyed_permutation.h"

#include "bmp_builder.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace mirelith::conceal {
namespace {

using testing::BmpFields;
using testing::buildBmp;
using testing::makeBmp24;
using testing::packRows;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// Given to concealing and uncovering alike. One test below opens 7200 changed pictures (60 * 40 *
// 3), so the cost of a single opening is multiplied by that.
const seal::Limits kCheap = seal::kLeastLimits;

// The Result is not tested, so the copy must succeed. The bytes are moved out before the temporary
// that holds them ends.
seal::SecretBytes passphrase(std::string_view text) {
    return std::move(seal::SecretBytes::copyOf(text).value());
}

// A picture whose lowest bits look like a photograph's: noise over a gradient.
ColorRef noisy(std::int32_t x, std::int32_t y) {
    // Unsigned products wrap by definition, and nothing but x and y goes in, so a pixel has the
    // same colour whenever it is asked for.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // Each channel takes three other bits of h, which adds 0 to 7 to its gradient, and the mask
    // folds the sum back into a byte: at x = 100 with no noise the first channel is 300 & 0xFF =
    // 44.
    return makeRgb((x * 3 + (h & 7)) & 0xFF, (y * 5 + ((h >> 3) & 7)) & 0xFF, (x + y + ((h >> 6) & 7)) & 0xFF);
}

// The same length and seed give the same bytes again, which the tests use for their expected
// values.
std::vector<std::uint8_t> bytesOf(std::size_t length, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(length);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// A failure comes back as "!" and its message, so one comparison covers both a wrong result and an
// unexpected error.
std::string uncovered(const std::string& path, std::string_view secret) {
    Result<seal::SecretBytes> got = uncoverFile(path, passphrase(secret), kCheap);
    return got ? std::string(got->view()) : "!" + got.message();
}

// Built from a range, so zero bytes in the payload are kept.
std::string asString(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// dir comes first because members are initialised in the order they are declared, and both paths
// call it.
struct Scene {
    TempDir dir;
    std::string image = dir.path("image.bmp");
    std::string output = dir.path("out.bmp");

    // The picture is on disk once the Scene exists, so a test can lengthen it or change its mode
    // before concealing.
    explicit Scene(const std::vector<std::uint8_t>& file) { writeBytes(image, file); }

    // Repeated calls write to the same output path, so a test that needs an earlier result must
    // read it first.
    Status conceal(const std::vector<std::uint8_t>& bytes, std::string_view secret = "correct horse",
                   ConcealOptions options = {}) {
        // Set on the function's own copy, and over whatever limits the caller gave, so that
        // uncovered can use kCheap too.
        options.limits = kCheap;
        return concealFile(image, bytes, passphrase(secret), output, options);
    }
};

TEST(ConcealLayout, CapacityMeetsThePromisedRoomAndGrowsWithThePicture) {
    // By the formula below, 3000000 values leave 23588 groups and 20623 bytes here.
    EXPECT_GE(capacityBytes(1000, 1000), 16u * 1024);
    EXPECT_GE(capacityBytes(256, 256), 1024u);
    // A picture with fewer values than the salt and the header take has room 0; the subtraction
    // must not wrap round.
    EXPECT_EQ(capacityBytes(1, 1), 0u);
    EXPECT_EQ(capacityBytes(0, 5), 0u);
    // The bound's own formula, for sizes where the groups come out whole and where they do not.
    for (const auto& [w, h] : {std::pair{64, 64}, {33, 71}, {1000, 1000}, {6000, 4000}}) {
        const std::uint64_t values = std::uint64_t{3} * static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
        // The numbers are written out so that a changed constant in the layout shows here. 4080
        // values go to the salt and 224 to the header. For 64x64, (12288 - 4304) / 127 gives 62
        // groups, and 62 * 7 / 8 - 16 is 38 bytes.
        const std::uint64_t groups = (values - 4080 - 224) / 127;
        EXPECT_EQ(capacityBytes(w, h), groups * 7 / 8 - 16) << w << "x" << h;
        // The bound is tight on both sides. For 64x64, 38 + 16 bytes are 432 bits, or 62 groups of
        // 7 bits and 7874 values, within the 7984 left. One byte more needs 63 groups and 8001
        // values, and no code fits.
        EXPECT_TRUE(codeBitsFor(capacityBytes(w, h) + kMacBytes, values - kSaltSlots).has_value());
        EXPECT_FALSE(codeBitsFor(capacityBytes(w, h) + kMacBytes + 1, values - kSaltSlots).has_value());
    }
}

TEST(KeyedPermutation, IsABijectionWhoseInverseUndoesIt) {
    std::array<std::uint8_t, 32> key{};
    key[0] = 7;
    // Powers of two (2, 128, 65536) are mixed with sizes that are not, such as 3, 1000 and 4097.
    for (const std::uint64_t size : {2ull, 3ull, 5ull, 128ull, 1000ull, 4097ull, 65536ull, 100003ull}) {
        const KeyedPermutation permutation(key, size);
        std::vector<bool> seen(size, false);
        for (std::uint32_t i = 0; i < size; ++i) {
            const std::uint32_t out = permutation.forward(i);
            // Must come before seen is indexed, as an output past the end would read outside it.
            ASSERT_LT(out, size);
            // As many outputs as places, each below size and none twice, must fill the whole
            // range, so no check is needed after the loop.
            ASSERT_FALSE(seen[out]) << size;
            seen[out] = true;
            ASSERT_EQ(permutation.inverse(out), i);
        }
    }
}

TEST(KeyedPermutation, TheLargestSizesRoundTrip) {
    std::array<std::uint8_t, 32> key{};
    key[5] = 9;
    for (const std::uint64_t size :
         {KeyedPermutation::kMaxSize, KeyedPermutation::kMaxSize - 1, std::uint64_t{3} << 30}) {
        const KeyedPermutation permutation(key, size);
        // About 4100 probes spread over the range stand for billions of places. The counter has 64
        // bits so that it can reach a size that 32 bits cannot hold.
        for (std::uint64_t i = 0; i < size; i += size / 4099) {
            const std::uint32_t out = permutation.forward(static_cast<std::uint32_t>(i));
            ASSERT_LT(out, size);
            ASSERT_EQ(permutation.inverse(out), i) << size;
        }
    }
}

TEST(KeyedPermutation, DependsOnItsKey) {
    std::array<std::uint8_t, 32> a{}, b{};
    // The keys differ in one bit of their last byte, so a key read short would give the same order
    // twice.
    b[31] = 1;
    const KeyedPermutation first(a, 1 << 20), second(b, 1 << 20);
    int same = 0;
    for (std::uint32_t i = 0; i < 1000; ++i) {
        same += first.forward(i) == second.forward(i) ? 1 : 0;
    }
    // Two unrelated orders of 2^20 places agree at a given place about once in a million, so even
    // one match in 1000 is unlikely.
    EXPECT_LT(same, 5);
}

TEST(SaltValues, UnrankSkipsEverySaltValueInOrder) {
    const SaltValues salt(50, 40);
    std::set<std::uint32_t> held(salt.sorted().begin(), salt.sorted().end());
    // A set drops repeats, so the full count shows that the salt values are distinct.
    EXPECT_EQ(held.size(), kSaltSlots);
    // Counts the values outside the salt seen so far. Of the 6000 values here 4080 are held, so
    // the ranks run from 0 to 1919.
    std::uint32_t rank = 0;
    for (std::uint32_t value = 0; value < 3 * 50 * 40; ++value) {
        EXPECT_EQ(salt.contains(value), held.count(value) == 1);
        if (held.count(value) == 0) {
            ASSERT_EQ(salt.unrank(rank++), value);
        }
    }
}

// Every length from none to the bound, in a small picture with row padding.
TEST(Conceal, EveryLengthUpToTheBoundComesBackExactly) {
    // A row of 83 pixels is 249 bytes, padded to 252.
    Scene scene(makeBmp24(83, 71, noisy));
    const std::uint64_t bound = capacityBytes(83, 71);
    // Keeps the loop from passing on a handful of lengths; the bound here is 75 bytes.
    ASSERT_GT(bound, 60u);
    for (std::uint64_t length = 0; length <= bound; ++length) {
        const std::vector<std::uint8_t> bytes = bytesOf(length, static_cast<std::uint32_t>(length));
        // Length 0 counts as a message too: it must come back as an empty text, not as a failure.
        ASSERT_TRUE(scene.conceal(bytes)) << length;
        ASSERT_EQ(uncovered(scene.output, "correct horse"), asString(bytes)) << length;
    }
    const Status over = scene.conceal(bytesOf(bound + 1, 1));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.kind(), ErrorKind::Limit);
    EXPECT_NE(over.message().find("more than the " + std::to_string(bound) + " bytes this picture conceals"),
              std::string::npos)
        << over.message();
}

// One pixel wide, a few pixels high, and rows wider than one read takes (read in parts).
TEST(Conceal, PicturesOfEveryShapeComeBack) {
    for (const auto& [w, h] : {std::pair{1, 3000}, std::pair{3000, 2}, std::pair{600000, 2}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Scene scene(makeBmp24(w, h, noisy));
        // Filled to the bound, so that the message is spread over as many groups as the picture
        // has.
        const std::vector<std::uint8_t> bytes = bytesOf(capacityBytes(w, h), 8);
        ASSERT_GT(bytes.size(), 0u);
        ASSERT_TRUE(scene.conceal(bytes));
        EXPECT_EQ(uncovered(scene.output, "correct horse"), asString(bytes));
        const Result<ConcealRoom> room = concealRoom(scene.image);
        ASSERT_TRUE(room);
        // A picture one pixel wide has no left neighbours to compare, and must still not count as
        // flat.
        EXPECT_FALSE(room->flat()) << room->flatPerMille;
    }
}

TEST(Conceal, EveryByteValueComesBack) {
    // The size gives room for 294 bytes, enough for the 256 values.
    Scene scene(makeBmp24(150, 110, noisy));
    std::vector<std::uint8_t> bytes(256);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    ASSERT_TRUE(scene.conceal(bytes));
    EXPECT_EQ(uncovered(scene.output, "correct horse"), asString(bytes));
}

TEST(Uncover, OnlyTheRightPassphraseOnAConcealedPictureOpens) {
    Scene scene(makeBmp24(64, 64, noisy));
    ASSERT_TRUE(scene.conceal(bytesOf(30, 3)));
    // One message for a wrong passphrase, a picture with nothing in it and one too small to hold
    // anything, so the answer does not tell which it was.
    const std::string nothing = "!" + std::string(kNothingOpens);
    EXPECT_EQ(uncovered(scene.output, "correct horsf"), nothing);
    // A trailing space is part of the passphrase and is not trimmed.
    EXPECT_EQ(uncovered(scene.output, "correct horse "), nothing);
    EXPECT_EQ(uncovered(scene.image, "correct horse"), nothing); // the clean picture
    const std::string tiny = scene.dir.path("tiny.bmp");
    // 24 * 20 * 3 is 1440 values, fewer than the salt alone takes.
    writeBytes(tiny, makeBmp24(24, 20, noisy));
    EXPECT_EQ(uncovered(tiny, "correct horse"), nothing);
    // Even an empty message is refused here, since the salt and the header need their room
    // whatever the length.
    const Status tooSmall = concealFile(tiny, {}, passphrase("correct horse"), scene.output, {kCheap, {}, {}});
    EXPECT_EQ(tooSmall.kind(), ErrorKind::Limit) << tooSmall.message();
    const Result<seal::SecretBytes> empty = uncoverFile(scene.output, passphrase(""), kCheap);
    // An empty passphrase is refused as a usage error, not answered as one that does not open.
    EXPECT_EQ(empty.kind(), ErrorKind::Usage);
}

TEST(Conceal, PicturesNotUncompressed24BitAreRefused) {
    BmpFields fields;
    fields.width = 8;
    fields.height = 8;
    fields.bitsPerPixel = 32;
    fields.pixels =
        packRows(8, 8, 32, [](std::int32_t x, std::int32_t y) { return static_cast<std::uint32_t>(x * y); });
    Scene scene(buildBmp(fields));
    const Status refused = scene.conceal(bytesOf(1, 1));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.message().find("uncompressed 24-bit"), std::string::npos) << refused.message();
    EXPECT_FALSE(concealRoom(scene.image));
}

// One way a BMP file can be laid out around the same pixels. The name ends up in the test's name,
// where googletest takes letters, digits and underscores only.
struct FileShape {
    const char* name;
    bool topDown;
    std::size_t trailer;
};

class ConcealBytes : public ::testing::TestWithParam<FileShape> {};

// Only chosen values change, each by one; headers, padding and trailing bytes stay.
TEST_P(ConcealBytes, OnlyValuesMoveAndEachByOne) {
    const FileShape shape = GetParam();
    BmpFields fields;
    fields.width = 51;
    // A negative height in a BMP says that the rows are stored from the top down.
    fields.height = shape.topDown ? -47 : 47;
    fields.pixels = packRows(51, 47, 24, noisy, shape.topDown);
    fields.trailer = std::vector<std::uint8_t>(shape.trailer, 0xA5);
    const std::vector<std::uint8_t> original = buildBmp(fields);
    Scene scene(original);
    ASSERT_TRUE(scene.conceal(bytesOf(capacityBytes(51, 47), 9)));
    const std::vector<std::uint8_t> out = readBytes(scene.output);
    ASSERT_EQ(out.size(), original.size());
    // The pixels start after 14 + 40 bytes of headers, and a row of 153 bytes is padded to 156.
    const std::size_t pixelOffset = 54, stride = (51 * 3 + 3) / 4 * 4;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Inside the pixel rows, and in the first 153 of a row's 156 bytes; the last three are
        // padding.
        const bool isValue = i >= pixelOffset && i < pixelOffset + 47 * stride && (i - pixelOffset) % stride < 51 * 3;
        if (!isValue) {
            ASSERT_EQ(out[i], original[i]) << "byte " << i;
        } else if (out[i] != original[i]) {
            ++changed;
            // Taken as ints, so a value that wrapped from 255 to 0 would show as a difference of
            // 255.
            ASSERT_EQ(std::abs(int{out[i]} - int{original[i]}), 1) << "byte " << i;
        }
    }
    // At most one change for each salt byte, each header bit and each group of 127 values.
    EXPECT_GT(changed, 0u);
    // Here 16 + 224 + 22, since 2887 values are left for the body and 2887 / 127 is 22 whole
    // groups.
    EXPECT_LE(changed, kSaltBytes + kHeaderSlots + (51u * 47 * 3 - kSaltSlots - kHeaderSlots) / 127);
    EXPECT_EQ(uncovered(scene.output, "correct horse"), asString(bytesOf(capacityBytes(51, 47), 9)));
}

INSTANTIATE_TEST_SUITE_P(Shapes, ConcealBytes,
                         ::testing::Values(FileShape{"bottom_up", false, 0}, FileShape{"top_down", true, 0},
                                           FileShape{"trailing_bytes", false, 333}),
                         [](const auto& info) { return std::string(info.param.name); });

// A hole after the pixels (a sparse file) stays a hole: only blocks that hold data are written.
TEST(Conceal, AHoleAfterThePixelsStaysAHole) {
    std::vector<std::uint8_t> file = makeBmp24(64, 64, noisy);
    Scene scene(file);
    constexpr off_t kHole = 32 << 20;
    // Growing a file with truncate writes no data, so the 32 MiB after the pixels take up no
    // blocks where the file system has sparse files.
    ASSERT_EQ(::truncate(scene.image.c_str(), static_cast<off_t>(file.size()) + kHole), 0);
    ASSERT_TRUE(scene.conceal(bytesOf(30, 2)));
    struct stat st {};
    ASSERT_EQ(::stat(scene.output.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, static_cast<off_t>(file.size()) + kHole);
    // st_blocks counts units of 512 bytes. The picture needs about 12 KiB, so 1 MiB leaves ample
    // slack and still catches a hole of 32 MiB written as zeros.
    EXPECT_LT(st.st_blocks * 512, 1 << 20) << "the hole was written out";
    const std::vector<std::uint8_t> out = readBytes(scene.output);
    EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(file.size()), out.end(),
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(uncovered(scene.output, "correct horse"), asString(bytesOf(30, 2)));
}

TEST(Conceal, ExtremeValuesStepInward) {
    // Only 0 and 255: every change must go to 1 or 254, never wrap.
    Scene scene(makeBmp24(64, 64, [](std::int32_t x, std::int32_t y) {
        return ((x * 7 + y * 13) % 5) < 2 ? makeRgb(0, 255, 0) : makeRgb(255, 0, 255);
    }));
    ASSERT_TRUE(scene.conceal(bytesOf(20, 4)));
    const std::vector<std::uint8_t> before = readBytes(scene.image), after = readBytes(scene.output);
    // 64 pixels make rows of 192 bytes, a multiple of four, so there is no padding and each byte
    // after the headers is a value.
    for (std::size_t i = 54; i < after.size(); ++i) {
        if (before[i] == 0) {
            ASSERT_TRUE(after[i] == 0 || after[i] == 1) << i;
        } else if (before[i] == 255) {
            ASSERT_TRUE(after[i] == 255 || after[i] == 254) << i;
        }
    }
    EXPECT_EQ(uncovered(scene.output, "correct horse"), asString(bytesOf(20, 4)));
}

// A new cipher image is no more readable than its picture; one already there keeps its mode.
TEST(Conceal, TheCipherImageTakesThePicturesModeLessTheUmask) {
    Scene scene(makeBmp24(64, 64, noisy));
    ::chmod(scene.image.c_str(), 0640);
    // The mask belongs to the whole process and is put back at the end. The checks between are
    // EXPECTs because a failed ASSERT would return and leave it changed for later tests.
    const mode_t before = ::umask(027);
    const Status made = scene.conceal(bytesOf(10, 1));
    struct stat st {};
    ::stat(scene.output.c_str(), &st);
    EXPECT_TRUE(made);
    // The mask clears no bit that 0640 has, so 0640 is expected.
    EXPECT_EQ(st.st_mode & 0777, 0640u & ~0027u);
    ::chmod(scene.output.c_str(), 0604);
    EXPECT_TRUE(scene.conceal(bytesOf(10, 1)));
    ::stat(scene.output.c_str(), &st);
    // The mask would have taken the read bit for others away, so 0604 shows that the mode was kept
    // and not worked out anew.
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    ::umask(before);
}

TEST(Conceal, TwoConcealsOfOneFileDiffer) {
    Scene scene(makeBmp24(64, 64, noisy));
    ASSERT_TRUE(scene.conceal(bytesOf(20, 5)));
    const std::vector<std::uint8_t> first = readBytes(scene.output);
    ASSERT_TRUE(scene.conceal(bytesOf(20, 5)));
    // Picture, bytes and passphrase are the same, so the difference comes from what concealing
    // draws afresh.
    EXPECT_NE(readBytes(scene.output), first);
    EXPECT_EQ(uncovered(scene.output, "correct horse"), asString(bytesOf(20, 5)));
}

// Moving any one value that carries anything (a salt group's, a header slot or a body group's) by one spoils
// the message; moving one that carries nothing does not.
TEST(Uncover, EveryChangedCarryingBitIsRefused) {
    const std::int32_t w = 60, h = 40;
    Scene scene(makeBmp24(w, h, noisy));
    const std::uint64_t length = capacityBytes(w, h);
    const std::vector<std::uint8_t> bytes = bytesOf(length, 6);
    ASSERT_TRUE(scene.conceal(bytes));
    const std::vector<std::uint8_t> concealed = readBytes(scene.output);
    const std::string changed = scene.dir.path("changed.bmp");
    const std::size_t stride = (w * 3 + 3) / 4 * 4;
    int opened = 0, refused = 0;
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::size_t i = 0; i < std::size_t{w} * 3; ++i) {
            std::vector<std::uint8_t> file = concealed;
            // Rows are stored from the bottom up, so y = 0 is the last one in the file.
            std::uint8_t& value = file[54 + static_cast<std::size_t>(h - 1 - y) * stride + i];
            // A step of one that stays in range: 255 goes down, the rest go up, and the lowest bit
            // flips either way.
            value = value == 255 ? 254 : static_cast<std::uint8_t>(value + 1);
            writeBytes(changed, file);
            const std::string got = uncovered(changed, "correct horse");
            if (got == asString(bytes)) {
                ++opened;
            } else {
                ASSERT_EQ(got, "!" + std::string(kNothingOpens));
                ++refused;
            }
        }
    }
    // Every value of the salt's groups, of the header and of the body's groups carries, but for
    // those of the last group whose place (t + 1) moves only its padding bits; past the last
    // group, fewer values than one group's worth carry nothing.
    const std::uint64_t values = std::uint64_t{3} * w * h;
    // 3 + 16 bytes are 152 bits. At 7 bits a group they take 22 groups of 127, or 2794 of the 2896
    // values after salt and header; 8 bits would need 19 groups of 255, too many.
    const int bits = *codeBitsFor(length + kMacBytes, values - kSaltSlots);
    const std::uint64_t bodyBits = (length + kMacBytes) * 8;
    const std::uint64_t groups = (bodyBits + bits - 1) / bits;
    // 152 - 21 * 7 = 5, so two of the last group's seven bits are padding.
    const std::uint64_t lastBits = bodyBits - (groups - 1) * bits;
    const std::uint64_t groupValues = (1u << bits) - 1;
    // 127 >> 5 = 3 places touch nothing but those two padding bits.
    const std::uint64_t onlyPadding = groupValues >> lastBits;
    // 4080 + 224 + 2794 - 3 = 7095 refused, which leaves 105 of the 7200 that still open.
    EXPECT_EQ(static_cast<std::uint64_t>(refused), kSaltSlots + kHeaderSlots + groups * groupValues - onlyPadding);
    EXPECT_EQ(static_cast<std::uint64_t>(opened + refused), values);
}

// The share of pixels equal to their left neighbour, against the line between the photographs
// and the drawings measured in bench/detect.md.
TEST(ConcealRoom, FlatPicturesAreToldFromNoisyOnes) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table can capture nothing.
        ColorRef (*colour)(std::int32_t, std::int32_t);
        bool flat;
    };
    const Case cases[] = {
        {"noise", noisy, false},
        {"half flat", [](std::int32_t x, std::int32_t y) { return x < 100 ? makeRgb(250, 250, 250) : noisy(x, y); },
         false},
        {"drawing with a noisy band",
         [](std::int32_t x, std::int32_t y) { return x / 20 == 3 ? noisy(x, y) : makeRgb(255, 255, 255); }, true},
        {"one colour", [](std::int32_t, std::int32_t) { return makeRgb(40, 90, 200); }, true},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir.path("p.bmp"), makeBmp24(200, 150, c.colour));
        const Result<ConcealRoom> room = concealRoom(dir.path("p.bmp"));
        ASSERT_TRUE(room);
        // Half flat gives about 500 per mille and must stay on the photographs' side. The band
        // covers columns 60 to 79, a tenth of the width, which leaves nearly 900 and counts as a
        // drawing.
        EXPECT_EQ(room->flat(), c.flat) << room->flatPerMille;
        EXPECT_EQ(room->capacityBytes, capacityBytes(200, 150));
    }
}

} // namespace
} // namespace mirelith::conceal
