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
constexpr std::size_t kChangedValues = 174;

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
        {2, {1u, 0u}},
        {3, {1u, 0u, 2u}},
        {1000, {331u, 933u, 537u, 329u, 887u, 247u, 507u, 485u}},
        {3 * kWidth * kHeight, {12254u, 713u, 4952u, 1547u, 13582u, 8623u, 6176u, 7493u}},
        {std::uint64_t{1} << 32,
         {1204600u, 2996920272u, 4147662496u, 1290729427u, 101047945u, 2547276065u, 2364221747u, 3521129092u}},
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
    const std::array<std::uint32_t, kSaltSlots> expected = {
        3195u,  5679u,  4023u,  13450u, 14367u, 5284u,  10635u, 14403u, 9363u,  6085u,  1697u,  11651u, 483u,
        14417u, 2210u,  13559u, 1823u,  6131u,  6946u,  4955u,  1310u,  4403u,  2146u,  13588u, 14499u, 179u,
        10811u, 6756u,  10831u, 14104u, 2048u,  12216u, 11891u, 4577u,  6432u,  7912u,  11014u, 4713u,  2497u,
        2978u,  5722u,  597u,   1425u,  14749u, 7866u,  10083u, 2663u,  2175u,  7862u,  11996u, 11515u, 5661u,
        3493u,  13437u, 1234u,  4761u,  7348u,  6367u,  12224u, 12968u, 2936u,  1045u,  4169u,  4571u,  12163u,
        3510u,  11457u, 8448u,  5039u,  13342u, 6297u,  11738u, 838u,   11725u, 4062u,  14386u, 1827u,  6882u,
        1925u,  4860u,  2436u,  8455u,  2695u,  11059u, 1333u,  9816u,  693u,   9074u,  4258u,  9805u,  748u,
        6488u,  14177u, 5944u,  8010u,  10760u, 205u,   14721u, 9591u,  824u,   14878u, 3339u,  8102u,  7400u,
        7317u,  6716u,  14211u, 8979u,  12056u, 4947u,  11977u, 9739u,  10813u, 2269u,  8646u,  6091u,  7872u,
        7110u,  14125u, 11655u, 14329u, 502u,   9818u,  5674u,  9084u,  13359u, 7458u,  12007u,
    };
    const SaltValues salt(kWidth, kHeight);
    for (std::size_t bit = 0; bit < kSaltSlots; ++bit) {
        EXPECT_EQ(salt.valueOfBit(bit), expected[bit]) << "bit " << bit;
    }
}

} // namespace
} // namespace mirelith::conceal
