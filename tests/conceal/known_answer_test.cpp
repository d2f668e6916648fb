// The layout held to pictures and values computed apart from this program's code, by
// known_answer.py: a change in how positions, keys, the stream or the embedding come out, on any
// build, shows here as a picture that no longer matches.
#include "conceal/concealed_layout.h"
#include "conceal/concealing.h"
#include "conceal/keyed_permutation.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <numeric>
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
// The two escaped bytes are the UTF-8 form of one letter, written out so that the passphrase does
// not depend on the encoding of the source.
constexpr std::string_view kPassphrase = "F\xc3\xbcnf Uhr, am alten Brunnen";
// The s suffix keeps the zero byte and what follows it; a plain literal would end after "Mill".
// The message is 15 bytes, and some of them are not valid UTF-8, so it must pass through as bytes
// and not as text.
const std::string kMessage = "Mill\0at six\x80\xc3\xa9\xff"s;
// What the script prints: one change in each of the 16 salt groups among them, and one direction
// bit for each, in whole bytes.
constexpr std::size_t kChangedValues = 171, kDirectionBytes = 22;

// The macro must expand to a string literal, as it is joined to the next one by the compiler.
const std::string kData = MIRELITH_TEST_DATA_DIR "/conceal";

// The bytes the writer draws, in order: the salt, the nonce, then the directions.
std::uint8_t drawnByte(std::size_t offset) {
    // The offset counts from the first byte drawn in a run. The three ranges start from different
    // values, so a part drawn out of turn gets other bytes and changes the picture.
    if (offset < kSaltBytes) {
        return static_cast<std::uint8_t>(0x10 + offset);
    }
    if (offset < kSaltBytes + kNonceBytes) {
        return static_cast<std::uint8_t>(0xA0 + offset - kSaltBytes);
    }
    // The cast keeps the low byte: the first direction byte is 91 and the second is 258 - 256 = 2.
    // As 167 is odd, 256 of these bytes in a row are all different.
    return static_cast<std::uint8_t>((offset - kSaltBytes - kNonceBytes) * 167 + 91);
}

seal::SecretBytes secret(std::string_view text) {
    return std::move(seal::SecretBytes::copyOf(text).value());
}

// Uses the same limits as the writer below. An error comes back behind a "!", so it can be
// compared like a text.
std::string uncovered(const std::string& path) {
    Result<seal::SecretBytes> got = uncoverFile(path, secret(kPassphrase), seal::kLeastLimits);
    return got ? std::string(got->view()) : "!" + got.message();
}

TEST(ConcealKnownAnswer, ConcealWritesTheExpectedPicture) {
    TempDir dir;
    const std::string output = dir.path("out.bmp");
    // Runs on across calls of the generator, which holds it by reference. A byte depends on how
    // many were drawn before it, not on how the writer splits its requests.
    std::size_t drawn = 0;
    ConcealOptions options;
    options.limits = seal::kLeastLimits;
    options.random = [&drawn](std::span<std::uint8_t> bytes) {
        for (std::uint8_t& b : bytes) {
            b = drawnByte(drawn++);
        }
    };
    const std::vector<std::uint8_t> message(kMessage.begin(), kMessage.end());
    // Stops the test on failure, since the comparisons below need the output file.
    ASSERT_TRUE(concealFile(kData + "/cover.bmp", message, secret(kPassphrase), output, options));

    const std::vector<std::uint8_t> expected = readBytes(kData + "/concealed.bmp"), got = readBytes(output);
    ASSERT_EQ(got.size(), expected.size());
    // first starts one past the last byte, which stands for no difference found.
    std::size_t differing = 0, first = got.size();
    for (std::size_t i = 0; i < got.size(); ++i) {
        // The count goes up only where the bytes differ, because && skips its right side
        // otherwise. It is 0 before the first difference alone, so first is set once.
        if (got[i] != expected[i] && differing++ == 0) {
            first = i;
        }
    }
    EXPECT_EQ(differing, 0u) << "first at byte " << first;
    const std::vector<std::uint8_t> cover = readBytes(kData + "/cover.bmp");
    // The loop below indexes both files by one counter, so their sizes must agree.
    ASSERT_EQ(cover.size(), got.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        changed += got[i] != cover[i] ? 1 : 0;
    }
    // The expected picture would match even if the count above were out of date, so this ties
    // kChangedValues to the files.
    EXPECT_EQ(changed, kChangedValues);
    // The draw must be exact: 171 changes need 171 direction bits, which fill 22 bytes. A writer
    // that drew one byte more, even without using it, would fail here.
    EXPECT_EQ(drawn, kSaltBytes + kNonceBytes + kDirectionBytes);
}

TEST(ConcealKnownAnswer, UncoverReadsTheExpectedPicture) {
    EXPECT_EQ(uncovered(kData + "/concealed.bmp"), kMessage);
    // The cover has the same size and almost the same values, so it shows that opening depends on
    // what was concealed.
    EXPECT_EQ(uncovered(kData + "/cover.bmp"), "!" + std::string(kNothingOpens));
}

TEST(ConcealKnownAnswer, RoomAndCodeOfThePicture) {
    // 3 * 71 * 70 = 14910 values less the 4080 of the salt leaves 10830; the header's are still
    // among them.
    const std::uint64_t dataSlots = std::uint64_t{3} * kWidth * kHeight - kSaltSlots;
    // (14910 - 4080 - 224) / 127 is 83 groups, which carry 83 * 7 / 8 = 72 whole bytes, and 16 of
    // those go to the MAC.
    EXPECT_EQ(capacityBytes(kWidth, kHeight), 56u);
    // 15 + 16 bytes are 248 bits. With 8 bits a group that is 31 groups of 255, or 7905 values,
    // and it fits. With 9 it would be 28 groups of 511, or 14308, more than the picture has for
    // the body.
    EXPECT_EQ(codeBitsFor(kMessage.size() + kMacBytes, dataSlots), 8);
}

// Pinned so that a compiler, an optimiser or a vectorised walk that changes a position shows:
// a picture concealed by one build must open in every other.
struct PinnedWalk {
    // 64 bits wide, as the largest size pinned is 2^32.
    std::uint64_t size;
    // What the places 0, 1, 2 and so on map to, in that order.
    std::vector<std::uint32_t> first;
};

TEST(PositionDerivation, KeyedPermutationIsStableAcrossRunsAndBuilds) {
    std::array<std::uint8_t, 32> key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(0x20 + i);
    }
    // The sizes 2 and 3 are listed whole; the others have their first eight places.
    const PinnedWalk walks[] = {
        {2, {0u, 1u}},
        {3, {2u, 0u, 1u}},
        {1000, {371u, 722u, 225u, 500u, 433u, 423u, 374u, 56u}},
        {3 * kWidth * kHeight, {13656u, 955u, 4257u, 486u, 1149u, 9426u, 8718u, 2176u}},
        {std::uint64_t{1} << 32,
         {3296547623u, 314686743u, 559679953u, 3400077629u, 2313508285u, 1619075662u, 350967669u, 2354480628u}},
    };
    // Shared by the calls and by the sizes, so leftovers of one walk must not reach into the next.
    std::vector<std::uint32_t> scratch;
    for (const PinnedWalk& walk : walks) {
        const KeyedPermutation permutation(key, walk.size);
        // Filled with 0, 1, 2 and so on in the loop below, as the input for the calls on many
        // places at once.
        std::vector<std::uint32_t> many(walk.first.size());
        for (std::size_t j = 0; j < walk.first.size(); ++j) {
            EXPECT_EQ(permutation.forward(static_cast<std::uint32_t>(j)), walk.first[j]) << walk.size << " at " << j;
            EXPECT_EQ(permutation.inverse(walk.first[j]), j) << walk.size << " at " << j;
            many[j] = static_cast<std::uint32_t>(j);
        }
        // Works in place and must give what forward gave one at a time, so the two ways cannot
        // drift apart.
        permutation.forwardMany(many, scratch);
        EXPECT_EQ(many, walk.first) << walk.size;
        // Takes the output of forwardMany as it stands, so the order of these two calls matters:
        // many must be back at 0, 1, 2 afterwards.
        permutation.inverseMany(many, scratch);
        for (std::size_t j = 0; j < many.size(); ++j) {
            EXPECT_EQ(many[j], j) << walk.size;
        }
    }
}

// The salt region: every value of its first and last groups, and the sum and XOR of all 4080 by
// place and in order.
TEST(PositionDerivation, SaltValuesAreStableAcrossRunsAndBuilds) {
    // Listed by the place t within group 0, not sorted, so a changed order fails as well as a
    // changed value.
    const std::uint32_t first[] = {
        9176u,  756u,   1610u,  2732u,  6223u,  10781u, 14777u, 13517u, 10997u, 3161u,  6038u,  5458u,  7060u,  12162u,
        1774u,  8182u,  5791u,  13997u, 14344u, 11057u, 281u,   6716u,  3982u,  5710u,  10483u, 5566u,  9597u,  8698u,
        14373u, 472u,   14844u, 14049u, 1879u,  2848u,  2504u,  9589u,  2014u,  1291u,  12284u, 6684u,  7481u,  13221u,
        12702u, 1982u,  11375u, 10518u, 12219u, 12499u, 7094u,  14872u, 6406u,  13497u, 12888u, 8215u,  7803u,  5914u,
        1275u,  6294u,  4105u,  4595u,  1576u,  2866u,  3072u,  4128u,  8651u,  9723u,  4805u,  7304u,  7806u,  14202u,
        12076u, 10986u, 361u,   3874u,  344u,   1331u,  3809u,  4998u,  12648u, 5374u,  1417u,  2927u,  14840u, 11081u,
        3914u,  2595u,  586u,   5527u,  10940u, 213u,   7891u,  10106u, 14681u, 1762u,  6764u,  8490u,  2046u,  4035u,
        8906u,  12634u, 1315u,  4250u,  3291u,  9567u,  12490u, 10018u, 4535u,  10026u, 14582u, 3010u,  11052u, 8460u,
        6019u,  6812u,  3563u,  7280u,  3525u,  14726u, 14209u, 325u,   668u,   12077u, 3217u,  11605u, 13332u, 6863u,
        11441u, 6362u,  8072u,  4815u,  13193u, 2273u,  2373u,  14106u, 11432u, 7924u,  1721u,  7727u,  1539u,  12625u,
        13500u, 9743u,  8520u,  3724u,  14062u, 2584u,  13842u, 10626u, 14284u, 3845u,  8984u,  10450u, 11135u, 8610u,
        5001u,  11347u, 12416u, 4688u,  7673u,  3899u,  5454u,  13860u, 12596u, 10702u, 2401u,  12929u, 9854u,  8208u,
        11510u, 8948u,  2594u,  2631u,  1284u,  293u,   2965u,  7873u,  10316u, 5989u,  14435u, 11862u, 14501u, 4711u,
        2291u,  14902u, 9685u,  2851u,  12645u, 11183u, 832u,   11839u, 987u,   12636u, 14296u, 11055u, 14505u, 2588u,
        9u,     7950u,  3207u,  14369u, 9945u,  759u,   13447u, 4549u,  2706u,  2443u,  5255u,  1366u,  9632u,  13346u,
        3664u,  6820u,  4225u,  8437u,  11060u, 4904u,  12204u, 3933u,  2327u,  12892u, 7438u,  5685u,  8734u,  10959u,
        7765u,  1021u,  14625u, 6070u,  2542u,  6427u,  3182u,  4560u,  4377u,  14565u, 12422u, 3178u,  3330u,  14326u,
        3740u,  11898u, 9384u,  2095u,  14352u, 11032u, 13141u, 7455u,  124u,   4620u,  5196u,  583u,   2390u,  4593u,
        8850u,  9760u,  11641u};
    const std::uint32_t last[] = {
        167u,   12458u, 1348u,  6493u,  651u,   515u,   9683u,  8446u,  7894u,  1705u,  7503u,  12116u, 2880u,  2952u,
        10945u, 9400u,  6402u,  1516u,  13922u, 7683u,  9402u,  98u,    2712u,  2887u,  11406u, 12667u, 266u,   6595u,
        6662u,  3367u,  10933u, 11949u, 6284u,  8856u,  760u,   11721u, 10230u, 1595u,  3270u,  10210u, 7449u,  3340u,
        496u,   11455u, 14004u, 10947u, 4360u,  11860u, 6921u,  8342u,  10771u, 9185u,  507u,   275u,   5695u,  3937u,
        5077u,  5436u,  14225u, 13066u, 7562u,  9704u,  3481u,  10652u, 6003u,  183u,   11484u, 11798u, 12611u, 10334u,
        5666u,  8100u,  2345u,  13614u, 8297u,  8498u,  3308u,  6110u,  9338u,  12867u, 7955u,  1628u,  13927u, 319u,
        3378u,  1171u,  3031u,  5212u,  4291u,  10548u, 13902u, 8344u,  13816u, 13001u, 2527u,  7237u,  8868u,  8278u,
        4263u,  10640u, 12713u, 6837u,  11854u, 2202u,  8015u,  2981u,  6471u,  14074u, 2322u,  9800u,  12271u, 1212u,
        9583u,  1597u,  7611u,  14697u, 12214u, 5451u,  6238u,  2410u,  4101u,  4149u,  6316u,  14478u, 12969u, 2037u,
        10988u, 8053u,  11211u, 1726u,  10814u, 5839u,  7448u,  708u,   2841u,  2206u,  5688u,  1837u,  3902u,  8234u,
        9853u,  10721u, 10047u, 10871u, 10076u, 4020u,  10253u, 12970u, 7797u,  4300u,  859u,   13526u, 8286u,  4839u,
        13548u, 10737u, 13705u, 7513u,  13768u, 4774u,  4791u,  10693u, 2258u,  13683u, 6822u,  8559u,  9110u,  4871u,
        8129u,  4078u,  9417u,  4643u,  4962u,  12440u, 7294u,  12904u, 1802u,  12864u, 13719u, 6086u,  1519u,  6311u,
        390u,   7320u,  4598u,  3922u,  3250u,  14689u, 11493u, 8042u,  5807u,  9345u,  8055u,  6018u,  14319u, 1053u,
        11329u, 11270u, 837u,   2205u,  14144u, 3314u,  12732u, 12012u, 10890u, 8090u,  11460u, 1801u,  8613u,  7618u,
        7912u,  13092u, 6217u,  13043u, 12202u, 3894u,  11986u, 3486u,  842u,   1038u,  7649u,  7519u,  11691u, 2232u,
        3370u,  9339u,  1722u,  2356u,  5413u,  2621u,  3432u,  9694u,  2103u,  1422u,  989u,   5121u,  7462u,  9227u,
        5417u,  9089u,  1953u,  10080u, 5974u,  13166u, 6779u,  2307u,  6983u,  12788u, 2035u,  4325u,  2239u,  12414u,
        11881u, 11228u, 12482u};
    // The loop below runs to kSaltGroupValues over both arrays, so a list of another length must
    // not compile.
    static_assert(std::size(first) == kSaltGroupValues && std::size(last) == kSaltGroupValues);
    // The known picture's own size, 71 by 70, so the values listed are all below 14910.
    const SaltValues salt(kWidth, kHeight);
    for (std::size_t t = 0; t < kSaltGroupValues; ++t) {
        EXPECT_EQ(salt.valueOf(0, t), first[t]) << "group 0 at " << t;
        EXPECT_EQ(salt.valueOf(kSaltBytes - 1, t), last[t]) << "group 15 at " << t;
    }
    // Neither the sum nor the XOR depends on the order of the values, so the same two numbers must
    // come out of sorted() further down.
    std::uint64_t sum = 0;
    std::uint32_t xored = 0;
    for (std::size_t byte = 0; byte < kSaltBytes; ++byte) {
        for (std::size_t t = 0; t < kSaltGroupValues; ++t) {
            sum += salt.valueOf(byte, t);
            xored ^= salt.valueOf(byte, t);
        }
    }
    EXPECT_EQ(sum, 29899335u);
    EXPECT_EQ(xored, 5095u);

    const std::span<const std::uint32_t> sorted = salt.sorted();
    ASSERT_EQ(sorted.size(), kSaltSlots);
    // Looks for a neighbour on the left that is greater than or equal to the one on its right.
    // Finding none means strictly rising, so a repeat such as 9, 9 fails too.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end(), std::greater_equal<>{}), sorted.end());
    // The type of the start value is the type of the sum, so it is given as 64 bits.
    EXPECT_EQ(std::accumulate(sorted.begin(), sorted.end(), std::uint64_t{0}), 29899335u);
    EXPECT_EQ(std::accumulate(sorted.begin(), sorted.end(), std::uint32_t{0}, std::bit_xor<>{}), 5095u);
}

} // namespace
} // namespace mirelith::conceal
