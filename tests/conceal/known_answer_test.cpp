// The layout held to pictures and values computed apart from this program's code, by
// known_answer.py: a change in how positions, keys, the stream or the embedding come out, on any
// build, shows here as a picture that no longer matches.
#include "conceal/concealed_layout.h"
#include "conceal/concealing.h"
#include "conceal/keyed_permutation.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirelith::conceal {
namespace {

using namespace std::string_literals;
using testing::readBytes;
using testing::TempDir;

// The fixed inputs of known_answer.py.
constexpr std::int32_t kWidth = 71, kHeight = 70;
constexpr std::string_view kPassphrase = "F\xc3\xbcnf Uhr, am alten Brunnen";
const std::string kMessage = "Mill\0at six\x80\xc3\xa9\xff"s;
constexpr std::size_t kChangedValues = 210;

const std::string kData = MIRELITH_TEST_DATA_DIR "/conceal";

// The bytes the writer draws, in order: the salt, the nonce, then the directions.
std::uint8_t drawnByte(std::size_t offset) {
    if (offset < kSaltBytes) {
        return static_cast<std::uint8_t>(0x10 + offset);
    }
    if (offset < kSaltBytes + kNonceBytes) {
        return static_cast<std::uint8_t>(0xA0 + offset - kSaltBytes);
    }
    return static_cast<std::uint8_t>((offset - kSaltBytes - kNonceBytes) * 167 + 91);
}

seal::SecretBytes secret(std::string_view text) {
    return std::move(seal::SecretBytes::copyOf(text).value());
}

std::string uncovered(const std::string& path) {
    Result<seal::SecretBytes> got = uncoverFile(path, secret(kPassphrase), seal::kLeastLimits);
    return got ? std::string(got->view()) : "!" + got.message();
}

TEST(ConcealKnownAnswer, ConcealWritesTheExpectedPicture) {
    TempDir dir;
    const std::string output = dir.path("out.bmp");
    std::size_t drawn = 0;
    ConcealOptions options;
    options.limits = seal::kLeastLimits;
    options.random = [&drawn](std::span<std::uint8_t> bytes) {
        for (std::uint8_t& b : bytes) {
            b = drawnByte(drawn++);
        }
    };
    const std::vector<std::uint8_t> message(kMessage.begin(), kMessage.end());
    ASSERT_TRUE(concealFile(kData + "/cover.bmp", message, secret(kPassphrase), output, options));

    const std::vector<std::uint8_t> expected = readBytes(kData + "/concealed.bmp"), got = readBytes(output);
    ASSERT_EQ(got.size(), expected.size());
    std::size_t differing = 0, first = got.size();
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] != expected[i] && differing++ == 0) {
            first = i;
        }
    }
    EXPECT_EQ(differing, 0u) << "first at byte " << first;
    // One direction bit for each changed value, whole bytes.
    EXPECT_EQ(drawn, kSaltBytes + kNonceBytes + (kChangedValues + 7) / 8);
}

TEST(ConcealKnownAnswer, UncoverReadsTheExpectedPicture) {
    EXPECT_EQ(uncovered(kData + "/concealed.bmp"), kMessage);
    EXPECT_EQ(uncovered(kData + "/cover.bmp"), "!" + std::string(kNothingOpens));
}

TEST(ConcealKnownAnswer, RoomAndCodeOfThePicture) {
    const std::uint64_t dataSlots = std::uint64_t{3} * kWidth * kHeight - kSaltSlots;
    EXPECT_EQ(capacityBytes(kWidth, kHeight), 83u);
    EXPECT_EQ(codeBitsFor(kMessage.size() + kMacBytes, dataSlots), 9);
}

// Pinned so that a compiler, an optimiser or a vectorised walk that changes a position shows:
// a picture concealed by one build must open in every other.
struct PinnedWalk {
    std::uint64_t size;
    std::vector<std::uint32_t> first;
};

TEST(PositionDerivation, KeyedPermutationIsStableAcrossRunsAndBuilds) {
    std::array<std::uint8_t, 32> key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(0x20 + i);
    }
    const PinnedWalk walks[] = {
        {2, {0u, 1u}},
        {3, {2u, 0u, 1u}},
        {1000, {371u, 722u, 225u, 500u, 433u, 423u, 374u, 56u}},
        {3 * kWidth * kHeight, {13656u, 955u, 4257u, 486u, 1149u, 9426u, 8718u, 2176u}},
        {std::uint64_t{1} << 32,
         {3296547623u, 314686743u, 559679953u, 3400077629u, 2313508285u, 1619075662u, 350967669u, 2354480628u}},
    };
    std::vector<std::uint32_t> scratch;
    for (const PinnedWalk& walk : walks) {
        const KeyedPermutation permutation(key, walk.size);
        std::vector<std::uint32_t> many(walk.first.size());
        for (std::size_t j = 0; j < walk.first.size(); ++j) {
            EXPECT_EQ(permutation.forward(static_cast<std::uint32_t>(j)), walk.first[j]) << walk.size << " at " << j;
            EXPECT_EQ(permutation.inverse(walk.first[j]), j) << walk.size << " at " << j;
            many[j] = static_cast<std::uint32_t>(j);
        }
        permutation.forwardMany(many, scratch);
        EXPECT_EQ(many, walk.first) << walk.size;
        permutation.inverseMany(many, scratch);
        for (std::size_t j = 0; j < many.size(); ++j) {
            EXPECT_EQ(many[j], j) << walk.size;
        }
    }
}

TEST(PositionDerivation, SaltValuesAreStableAcrossRunsAndBuilds) {
    const std::array<std::uint32_t, 128> expected = {
        9176u,  756u,   1610u,  2732u,  6223u,  10781u, 14777u, 13517u, 10997u, 3161u,  6038u,  5458u,  7060u,
        12162u, 1774u,  8182u,  5791u,  13997u, 14344u, 11057u, 281u,   6716u,  3982u,  5710u,  10483u, 5566u,
        9597u,  8698u,  14373u, 472u,   14844u, 14049u, 1879u,  2848u,  2504u,  9589u,  2014u,  1291u,  12284u,
        6684u,  7481u,  13221u, 12702u, 1982u,  11375u, 10518u, 12219u, 12499u, 7094u,  14872u, 6406u,  13497u,
        12888u, 8215u,  7803u,  5914u,  1275u,  6294u,  4105u,  4595u,  1576u,  2866u,  3072u,  4128u,  8651u,
        9723u,  4805u,  7304u,  7806u,  14202u, 12076u, 10986u, 361u,   3874u,  344u,   1331u,  3809u,  4998u,
        12648u, 5374u,  1417u,  2927u,  14840u, 11081u, 3914u,  2595u,  586u,   5527u,  10940u, 213u,   7891u,
        10106u, 14681u, 1762u,  6764u,  8490u,  2046u,  4035u,  8906u,  12634u, 1315u,  4250u,  3291u,  9567u,
        12490u, 10018u, 4535u,  10026u, 14582u, 3010u,  11052u, 8460u,  6019u,  6812u,  3563u,  7280u,  3525u,
        14726u, 14209u, 325u,   668u,   12077u, 3217u,  11605u, 13332u, 6863u,  11441u, 6362u,
    };
    const SaltValues salt(kWidth, kHeight);
    for (std::size_t bit = 0; bit < expected.size(); ++bit) {
        EXPECT_EQ(salt.valueOf(bit / kSaltGroupValues, bit % kSaltGroupValues), expected[bit]) << "bit " << bit;
    }
}

} // namespace
} // namespace mirelith::conceal
