/*
 * Runs Reveal against a fake host and freshly written BMP files, then checks the outcome, the
 * exact list of host calls, and what is left in the text box and the bit buffer. chooseCipherImage
 * plants a stream in a noisy picture and points the state at it; revealOn then runs the command. A
 * stream is ScB, four characters of length and the text, stored at eight bits a character and
 * three bits a pixel. State and host log carry over between two runs in one test, so the log is
 * cleared before the second list of calls is compared.
 */
#include "bitmap_pixels.h"
#include "carrier/hide_command.h"
#include "carrier/reveal_command.h"
#include "carrier_fixtures.h"
#include "fake_host.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace mirelith {
namespace {

using testing::FakeHost;
using testing::heldFileBytes;
using testing::hideOn;
using testing::revealOn;
using testing::TempDir;
using Calls = std::vector<std::string>;

class RevealTest : public ::testing::Test {
protected:
    // A 24-bit cipher image whose carrier slots begin with stream, chosen for Reveal.
    void chooseCipherImage(std::int32_t width, std::int32_t height, const std::string& stream) {
        std::vector<ColorRef> colours = testing::noisyColours(width, height, 7);
        testing::plantStream(colours, width, height, stream);
        state.strCipherPath = scratch.path("cipher.bmp");
        testing::writeBmp24(state.strCipherPath, width, height, colours);
    }
    Calls revealedCalls(const std::string& text) const {
        return {"load cipher " + state.strCipherPath,
                "info cipher",
                "open cipher",
                "close cipher",
                "repaint cipher",
                "ciphertext " + text};
    }
    // The warning comes while the picture is still open; close and repaint follow it, and no
    // ciphertext call is made, so the old text stays.
    Calls refusedCalls(const std::string& message) const {
        return {"load cipher " + state.strCipherPath,
                "info cipher",
                "open cipher",
                "message Warning FIND MESSAGE IN BITMAP: " + message,
                "close cipher",
                "repaint cipher"};
    }

    TempDir scratch;
    FakeHost host;
    CommandState state;
};

TEST_F(RevealTest, NoCipherImageChosenOnlyShowsTheMessage) {
    // The ones in the buffer show that this refusal comes before the buffer is cleared.
    state.intBits.fill(1);
    host.ciphertext = "kept";
    EXPECT_EQ(revealOn(state, host), CommandOutcome::Refused);
    EXPECT_EQ(host.calls(), (Calls{"message Warning REVEAL: BITMAP NOT SELECTED"}));
    EXPECT_EQ(host.ciphertext, "kept");
    EXPECT_EQ(state.intBits[0], 1);
    EXPECT_TRUE(host.boxes.picture(PictureBox::Cipher).isNull());
}

struct HeaderCase {
    const char* name;
    std::string stream;
    bool found;
    std::string result; // the revealed text, or the refusal's message
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in HeaderCase's namespace.
void PrintTo(const HeaderCase& c, std::ostream* out) {
    *out << c.name;
}

class RevealHeaderTest : public RevealTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(RevealHeaderTest, ReadsTheHeaderByItsRules) {
    const HeaderCase& c = GetParam();
    chooseCipherImage(40, 90, c.stream);
    // Cases that reveal an empty text still have to replace this one, so a box left unwritten
    // fails them.
    host.ciphertext = "before";
    const CommandOutcome outcome = revealOn(state, host);
    if (c.found) {
        EXPECT_EQ(outcome, CommandOutcome::Completed);
        EXPECT_EQ(host.calls(), revealedCalls(c.result));
        EXPECT_EQ(host.ciphertext, c.result);
    } else {
        EXPECT_EQ(outcome, CommandOutcome::Refused);
        EXPECT_EQ(host.calls(), refusedCalls(c.result));
        EXPECT_EQ(host.ciphertext, "before");
    }
    EXPECT_EQ(host.openContexts(), 0);
}

// Appends whole units, then cuts to n: for 993 and a unit of four, 249 units make 996 characters
// and three are dropped.
std::string repeat(int n, const std::string& unit) {
    std::string out;
    while (static_cast<int>(out.size()) < n) {
        out += unit;
    }
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// The length field is read leniently: a leading blank is passed over and reading stops at the
// first non-digit, so 12ab gives 12 and abcd gives 0. The tag must match in case, and lengths
// below 0 or above 993 are refused. The strings with a zero byte inside need their explicit sizes,
// 11 and 4, or they would end at that byte.
INSTANTIATE_TEST_SUITE_P(
    Headers, RevealHeaderTest,
    ::testing::Values(
        HeaderCase{"plain", "ScB0002HI", true, "HI"}, HeaderCase{"zero-length", "ScB0000junk", true, ""},
        HeaderCase{"no-digits", "ScBabcdHI", true, ""},
        HeaderCase{"blank-then-993", "ScB 993" + repeat(993, "x\r\n\xe9"), true, repeat(993, "x\r\n\xe9")},
        HeaderCase{"digits-then-text", "ScB12abHELLO WORLD!", true, "HELLO WORLD!"},
        HeaderCase{"bytes-kept-whole", std::string("ScB0004\0\xff\r\n", 11), true, std::string("\0\xff\r\n", 4)},
        HeaderCase{"lower-case", "scb0002HI", false, "BITMAP DOES NOT CONTAIN MESSAGE"},
        HeaderCase{"upper-case", "SCB0002HI", false, "BITMAP DOES NOT CONTAIN MESSAGE"},
        HeaderCase{"first-letter-lower", "scB0002HI", false, "BITMAP DOES NOT CONTAIN MESSAGE"},
        HeaderCase{"negative", "ScB-001HI", false, "MESSAGE LENGTH OUT OF RANGE"},
        HeaderCase{"past-993", "ScB0994HI", false, "MESSAGE LENGTH OUT OF RANGE"},
        HeaderCase{"four-nines", "ScB9999HI", false, "MESSAGE LENGTH OUT OF RANGE"}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST_F(RevealTest, SmallImagesReadOnlyTheSlotsTheyHave) {
    // 18 pixels hold 54 bits: the header's last two bits stay 0.
    chooseCipherImage(3, 6, "");
    EXPECT_EQ(revealOn(state, host), CommandOutcome::Refused);
    for (int k = 54; k < carrier::kBufferSlots; ++k) {
        ASSERT_EQ(state.intBits[k], 0) << k;
    }

    // Exactly 19 pixels: the header fits, the full pass stores 57 bits.
    std::string stream = "ScB0000";
    stream.push_back('\x01'); // bit 56 is the blue channel of the 19th pixel
    chooseCipherImage(19, 1, stream);
    host.log.clear();
    EXPECT_EQ(revealOn(state, host), CommandOutcome::Completed);
    EXPECT_EQ(host.calls(), revealedCalls(""));
    EXPECT_EQ(state.intBits[56], 1);
    for (int k = 57; k < carrier::kBufferSlots; ++k) {
        ASSERT_EQ(state.intBits[k], 0) << k;
    }
}

TEST_F(RevealTest, ALengthPastTheImageEndsInZeroCodes) {
    // 26 pixels = 78 bits: header, "AB" and the low six bits of a third character.
    chooseCipherImage(2, 13, "ScB0005AB\xff");
    EXPECT_EQ(revealOn(state, host), CommandOutcome::Completed);
    // The header's 56 bits and the 16 of AB leave 6 of the 78. Bits go lowest first, so six ones
    // make 0x3f; the last two characters come from cleared slots, and the text keeps the length
    // asked for.
    EXPECT_EQ(host.ciphertext, std::string("AB\x3f\0\0", 5));
}

TEST_F(RevealTest, BitsPastTheBufferAreNotStoredAndSlot8000StaysClear) {
    // The stream has 7 + 993 + 50 characters, or 8400 bits. Header and text fill slots 0 to 7999,
    // and the ones after them would show in slot 8000 if they were stored.
    chooseCipherImage(100, 100, "ScB0993" + std::string(993, '\xff') + std::string(50, '\xff'));
    EXPECT_EQ(revealOn(state, host), CommandOutcome::Completed);
    EXPECT_EQ(host.ciphertext, std::string(993, '\xff'));
    EXPECT_EQ(state.intBits[7999], 1);
    EXPECT_EQ(state.intBits[8000], 0);
}

TEST_F(RevealTest, BufferIsClearedAtEveryStart) {
    state.intBits.fill(1); // as a Hide would leave it
    // Ten pixels give 30 bits, so the ones from slot 30 on can vanish only through the clearing.
    chooseCipherImage(2, 5, "");
    EXPECT_EQ(revealOn(state, host), CommandOutcome::Refused);
    for (int k = 30; k < carrier::kBufferSlots; ++k) {
        ASSERT_EQ(state.intBits[k], 0) << k;
    }
}

TEST_F(RevealTest, ACipherImageThatCannotBeLoadedIsReported) {
    chooseCipherImage(40, 40, "ScB0002HI");
    ASSERT_EQ(revealOn(state, host), CommandOutcome::Completed);
    const std::optional<std::vector<std::uint8_t>> shown = heldFileBytes(host.boxes.picture(PictureBox::Cipher));
    state.strCipherPath = scratch.path("not-written-yet.bmp");
    state.intBits.fill(1);
    host.log.clear();
    EXPECT_EQ(revealOn(state, host), CommandOutcome::Failed);
    EXPECT_EQ(host.calls(), (Calls{"load cipher " + state.strCipherPath,
                                   "message Error REVEAL: " + state.strCipherPath + ": No such file or directory"}));
    EXPECT_EQ(host.ciphertext, "HI");
    // The load fails before the buffer is cleared, so the ones are still there.
    EXPECT_EQ(state.intBits[100], 1);
    EXPECT_EQ(heldFileBytes(host.boxes.picture(PictureBox::Cipher)), shown);
}

// Past 8 MiB the load runs the pump, which says the program is ending.
TEST_F(RevealTest, ExitDuringTheLoadAbortsWithoutAMessage) {
    chooseCipherImage(1800, 1800, "ScB0002HI");
    host.ciphertext = "kept";
    host.onPump = [] { return false; };
    EXPECT_EQ(revealOn(state, host), CommandOutcome::Aborted);
    EXPECT_GE(host.pumps(), 1);
    EXPECT_EQ(host.calls(), (Calls{"load cipher " + state.strCipherPath}));
    EXPECT_EQ(host.ciphertext, "kept");
    EXPECT_TRUE(host.boxes.picture(PictureBox::Cipher).isNull());
    EXPECT_FALSE(state.commandRunning);
}

TEST_F(RevealTest, ReadsTheFileAsItIsAtTheClick) {
    chooseCipherImage(40, 40, "ScB0003one");
    ASSERT_EQ(revealOn(state, host), CommandOutcome::Completed);
    chooseCipherImage(40, 40, "ScB0003two");
    ASSERT_EQ(revealOn(state, host), CommandOutcome::Completed);
    EXPECT_EQ(host.ciphertext, "two");
}

TEST_F(RevealTest, GivesBackWhatHideWrote) {
    std::string text;
    for (int i = 0; i < 993; ++i) {
        // 37 is odd, so this goes through all 256 byte values before it repeats: 11, 48, 85 and so
        // on. The text thus holds zero bytes and line breaks too.
        text.push_back(static_cast<char>((i * 37 + 11) % 256));
    }
    state.strImagePath = scratch.path("sea.bmp");
    state.strCipherPath = scratch.path("seab.bmp");
    // 3333 pixels hold 9999 bits, enough for the 8000 of a full message. Rows of 303 bytes are
    // padded to 304, so the padding must not be taken for carrier bits.
    testing::writeBmp24(state.strImagePath, 101, 33, testing::noisyColours(101, 33, 3));
    host.plaintext = text;
    state.strPayload = text;
    ASSERT_EQ(hideOn(state, host), CommandOutcome::Completed);
    ASSERT_EQ(revealOn(state, host), CommandOutcome::Completed);
    EXPECT_EQ(host.ciphertext, text);
}

} // namespace
} // namespace mirelith
