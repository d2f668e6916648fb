/*
 * Checks the arithmetic that hiding a message rests on, using literal values and no pictures.
 * Characters become bit slots, lowest bit first, behind a seven-character header that carries the
 * message length. One slot goes into the lowest bit of one colour channel, so a pixel takes three.
 * The remaining tests cover reading the length back, naming the output file and working out how
 * long a message fits; 72 slots recur because they are the header plus two characters.
 */
#include "carrier/carrier_format.h"
#include "carrier_fixtures.h"

#include <gtest/gtest.h>

namespace mirelith {
namespace {

std::vector<int> slots(const BitBuffer& bits, int first, int count) {
    return {bits.begin() + first, bits.begin() + first + count};
}

TEST(AppendCharBits, WorkedExampleHI) {
    BitBuffer bits{};
    std::int32_t next = 0;
    // The position carries over from call to call, so seven header characters and two of text end
    // at 9 * 8 = 72.
    for (char c : carrierHeader(2) + "HI") {
        const std::int16_t code = static_cast<unsigned char>(c);
        AppendCharBits(bits, code, next);
    }
    EXPECT_EQ(carrierHeader(2), "ScB0002");
    EXPECT_EQ(next, 72);
    // 'S' is 83, binary 0101 0011, and reads backwards here because the lowest bit comes first.
    EXPECT_EQ(slots(bits, 0, 8), (std::vector<int>{1, 1, 0, 0, 1, 0, 1, 0}));  // S
    EXPECT_EQ(slots(bits, 8, 8), (std::vector<int>{1, 1, 0, 0, 0, 1, 1, 0}));  // c
    EXPECT_EQ(slots(bits, 16, 8), (std::vector<int>{0, 1, 0, 0, 0, 0, 1, 0})); // B
    for (int digit = 0; digit < 3; ++digit) {                                  // 0, 0, 0
        EXPECT_EQ(slots(bits, 24 + 8 * digit, 8), (std::vector<int>{0, 0, 0, 0, 1, 1, 0, 0}));
    }
    EXPECT_EQ(slots(bits, 72, 8), (std::vector<int>(8, 0)));
}

TEST(AppendCharBits, StoresExactlyOneForSetBitsAndIgnoresHighByte) {
    BitBuffer bits;
    // A fill of 7 shows that zero bits are written too, and that the slots on either side are left
    // alone.
    bits.fill(7);
    std::int32_t next = 5;
    const std::int16_t code = static_cast<std::int16_t>(0x7F00 | 233); // 233 = 1110 1001
    AppendCharBits(bits, code, next);
    EXPECT_EQ(next, 13);
    EXPECT_EQ(slots(bits, 5, 8), (std::vector<int>{1, 0, 0, 1, 0, 1, 1, 1}));
    EXPECT_EQ(bits[4], 7);
    EXPECT_EQ(bits[13], 7);
    EXPECT_EQ(decodeChar(bits, 5), 233);
}

TEST(CarrierHeader, CountIsFourDigitsZeroFilled) {
    EXPECT_EQ(carrierHeader(1), "ScB0001");
    EXPECT_EQ(carrierHeader(7), "ScB0007");
    EXPECT_EQ(carrierHeader(993), "ScB0993");
}

TEST(ChannelArithmetic, ReplacesOnlyTheLowestBit) {
    struct Case {
        std::uint32_t channel;
        std::int16_t bit;
        std::uint32_t expected;
    };
    for (const Case& c :
         {Case{255, 0, 254}, Case{255, 1, 255}, Case{0, 1, 1}, Case{128, 1, 129}, Case{77, 0, 76}, Case{0, 0, 0}}) {
        EXPECT_EQ(embedBit(c.channel, c.bit), c.expected) << c.channel << " with " << c.bit;
    }
}

struct LengthCase {
    const char* field;
    std::int32_t expected;
};

class ReadLengthField : public ::testing::TestWithParam<LengthCase> {};

TEST_P(ReadLengthField, ReadsLikeTheHeaderRules) {
    EXPECT_EQ(readLengthField(GetParam().field), GetParam().expected) << '"' << GetParam().field << '"';
}

// Blanks are skipped even between digits or after a sign, and tabs and line feeds before the
// number, but a carriage return ends it. Reading stops at the first other character, so "12a4"
// gives 12, and too large a number is held at 2147483647.
INSTANTIATE_TEST_SUITE_P(Fields, ReadLengthField,
                         ::testing::Values(LengthCase{"0002", 2}, LengthCase{"0993", 993}, LengthCase{" 993", 993},
                                           LengthCase{"9 9 ", 99}, LengthCase{"\t\n12", 12}, LengthCase{"abcd", 0},
                                           LengthCase{"12a4", 12}, LengthCase{"+012", 12}, LengthCase{"-001", -1},
                                           LengthCase{"- 12", -12}, LengthCase{"+-12", 0}, LengthCase{"\r012", 0},
                                           LengthCase{"1.50", 1}, LengthCase{"&H10", 0}, LengthCase{"", 0},
                                           LengthCase{"9999", 9999}, LengthCase{"99999999999999", 2147483647}));

// The last four characters give way to "b.bmp", so "photo.jpeg" keeps its dot. A path of four
// characters or fewer leaves just "b.bmp".
TEST(CipherPathFor, CutsTheLastFourCharactersWhateverTheyAre) {
    EXPECT_EQ(cipherPathFor("C:\\pics\\sea.bmp"), "C:\\pics\\seab.bmp");
    EXPECT_EQ(cipherPathFor("D:\\photo.jpeg"), "D:\\photo.b.bmp");
    EXPECT_EQ(cipherPathFor("C:\\a"), "b.bmp");
    EXPECT_EQ(cipherPathFor("/tmp/x.bmp"), "/tmp/xb.bmp");
    EXPECT_EQ(cipherPathFor("ab"), "b.bmp");
}

TEST(Limits, StreamLengthAndCapacity) {
    EXPECT_EQ(streamBits(993), 8000);
    EXPECT_EQ(streamBits(994), 8008);
    EXPECT_EQ(streamBits(2), 72);
    EXPECT_EQ(carrierCapacity(6, 4), 72);
    // Large pictures must not wrap around as 32-bit products would.
    EXPECT_EQ(carrierCapacity(70000, 70000), 3LL * 70000 * 70000);
}

TEST(Limits, MessageCapacityIsWholeCharactersAfterTheHeader) {
    struct Case {
        std::int32_t width, height;
        int chars;
    };
    // Capacity is the slots over 8, rounded down, less the 7 of the header: 23 x 1 gives 69 / 8 =
    // 8, so 1.
    const Case cases[] = {
        {0, 0, 0},      {1, 1, 0},                          // too small even for the header
        {19, 1, 0},     {6, 4, 2},                          // 57 slots: the header only; 72: exactly two characters
        {23, 1, 1},     {7, 5, 6},                          // spare slots short of a character are dropped
        {2667, 1, 993}, {50, 60, 993}, {70000, 70000, 993}, // the buffer caps it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(messageCapacity(c.width, c.height), c.chars) << c.width << " x " << c.height;
    }
}

} // namespace
} // namespace mirelith
