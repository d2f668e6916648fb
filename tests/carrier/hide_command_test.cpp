/*
 * Runs the Hide command on real BMP files in a scratch folder, with a fake host. A test chooses an
 * image and sets the text, calls hideOn, then checks the outcome, the ordered list of host calls
 * and the files on disk. The bit buffer, paths and payload live in the command state, while the
 * host supplies the plaintext and answers the pump. Successful output is compared with a reference
 * function's bytes; other tests cover refusals, failed loads and saves, and stops or nested
 * commands from the pump.
 */
#include "bitmap_pixels.h"
#include "bmp_builder.h"
#include "carrier/hide_command.h"
#include "carrier/reveal_command.h"
#include "carrier_fixtures.h"
#include "fake_host.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace mirelith {
namespace {

using testing::FakeHost;
using testing::heldFileBytes;
using testing::hideOn;
using testing::readBytes;
using testing::revealOn;
using testing::TempDir;
using testing::writeBmp24;
using Calls = std::vector<std::string>;

// GoogleTest makes a fresh fixture for each test, but runs inside one test share host and state,
// so tests that loop clear the log or bring their own host.
class HideTest : public ::testing::Test {
protected:
    // A 24-bit image at <scratch>/name.bmp, chosen as the plaintext image.
    std::vector<std::uint8_t> chooseImage(std::int32_t width, std::int32_t height, const std::string& name = "sea") {
        imagePath = scratch.path(name + ".bmp");
        cipherPath = scratch.path(name + "b.bmp");
        state.strImagePath = imagePath;
        state.strCipherPath = cipherPath;
        return writeBmp24(imagePath, width, height, testing::noisyColours(width, height));
    }
    // Both halves are needed: Hide takes the character count from the host's plaintext and the
    // characters it embeds from strPayload.
    void setText(const std::string& text) {
        host.plaintext = text;
        state.strPayload = toUpper(text);
    }
    // Only a to z change, each by one character, so the length holds and byte 233 or a carriage
    // return passes through.
    static std::string toUpper(std::string s) {
        for (char& c : s) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 32);
            }
        }
        return s;
    }
    // The pixels are changed in the plaintext picture itself, which is why the image is loaded a
    // second time after the save. The list uses the current paths, so it is built after
    // chooseImage.
    Calls completedCalls() const {
        return {"load plaintext " + imagePath,
                "info plaintext",
                "open plaintext",
                "close plaintext",
                "repaint plaintext",
                "save plaintext " + cipherPath,
                "load plaintext " + imagePath,
                "load cipher " + cipherPath,
                "message Information HIDE: HIDE COMPLETE - " + cipherPath};
    }

    TempDir scratch;
    FakeHost host;
    CommandState state;
    std::string imagePath;
    std::string cipherPath;
};

TEST_F(HideTest, WritesExactlyWhatTheColumnOrderAlgorithmMakes) {
    struct Case {
        const char* name;
        std::int32_t width, height;
        std::string text;
    };
    std::string longText;
    for (int i = 0; i < 993; ++i) {
        longText.push_back(static_cast<char>(i % 7 == 0 ? 233 : i % 5 == 0 ? '\r' : 'a' + i % 26));
    }
    // The stream is (7 + characters) * 8 bits: "HI" needs 72 and 6 x 4 pixels hold exactly that.
    // At 3 x 1000 a column takes 3000 bits, so 8000 bits reach the third. Width 37 leaves one
    // padding byte in a row.
    const Case cases[] = {
        {"exact-fit", 6, 4, "HI"},   // C == T
        {"tall", 3, 1000, longText}, // the stream runs down three columns
        {"wide", 2700, 1, longText}, // one row: a column is a single pixel
        {"padded-rows", 37, 91, "hello world\r\nsecond line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> original = chooseImage(c.width, c.height, c.name);
        setText(c.text);
        ASSERT_EQ(hideOn(state, host), CommandOutcome::Completed);
        EXPECT_EQ(host.calls(), completedCalls());
        host.log.clear();

        const std::string stream = carrierHeader(static_cast<int>(c.text.size())) + toUpper(c.text);
        EXPECT_EQ(readBytes(cipherPath), testing::referenceCipherFile(original, stream));
        EXPECT_EQ(readBytes(imagePath), original) << "the plaintext image is never written";
        const std::vector<int> bits = testing::streamBitsOf(stream);
        // Slots past the stream must be 0. The last case has 248 bits and follows one with 8000,
        // so bits left from that run would show.
        for (std::size_t k = 0; k < state.intBits.size(); ++k) {
            ASSERT_EQ(state.intBits[k], k < bits.size() ? bits[k] : 0) << "slot " << k;
        }
        EXPECT_EQ(host.openContexts(), 0);
        // The plaintext box shows the file again, the cipher box the new image.
        EXPECT_EQ(heldFileBytes(host.boxes.picture(PictureBox::Plaintext)), original);
        EXPECT_EQ(heldFileBytes(host.boxes.picture(PictureBox::Cipher)), readBytes(cipherPath));
    }
}

TEST_F(HideTest, MessageOf993CharactersFillsSlotsTo7999) {
    chooseImage(50, 60);
    setText(std::string(993, 'z'));
    ASSERT_EQ(hideOn(state, host), CommandOutcome::Completed);
    // The last character starts at slot (7 + 992) * 8 = 7992, so its bits 6 and 7 are slots 7998
    // and 7999.
    EXPECT_EQ(state.intBits[7999], 0); // 'Z' = 0101 1010: bit 7 clear
    EXPECT_EQ(state.intBits[7998], 1);
    EXPECT_EQ(state.intBits[8000], 0);
    // The count follows the three characters "ScB", so its digits start at slot 24 and "0993" puts
    // the first 9 at 32.
    EXPECT_EQ(decodeChar(state.intBits, 24), '0');
    EXPECT_EQ(decodeChar(state.intBits, 32), '9');
}

TEST_F(HideTest, RefusalsComeInOrderAndChangeNothing) {
    struct Case {
        const char* name;
        bool chooseImage;
        std::int32_t width, height;
        const char* corpusFile; // "" = a generated 24-bit picture of width x height
        std::string text;
        std::vector<std::string> expected; // "@" stands for the image path
    };
    // The order of the checks is image path, empty text, length over 993, depth, then size. The
    // first three stop before the picture is opened; the last two must also close and repaint it.
    // At 23 x 1 there are 69 slots for 72 bits.
    const std::vector<Case> cases = {
        {"no-image", false, 0, 0, "", "HI", {"message Warning HIDE: Image File Not Selected"}},
        {"empty-text", true, 10, 10, "", "", {"load plaintext @", "message Warning HIDE: Plaintext File Not Selected"}},
        {"994-chars",
         true,
         2000,
         10,
         "",
         std::string(994, 'a'),
         {"load plaintext @", "message Warning HIDE: TEXT FILE TO LARGE"}},
        // The length is judged before the depth.
        {"994-chars-8-bit",
         true,
         0,
         0,
         "g/pal8.bmp",
         std::string(994, 'a'),
         {"load plaintext @", "message Warning HIDE: TEXT FILE TO LARGE"}},
        {"8-bit",
         true,
         0,
         0,
         "g/pal8.bmp",
         "H",
         {"load plaintext @", "info plaintext", "open plaintext", "message Error HIDE: BITMAP NOT 24 BIT",
          "close plaintext", "repaint plaintext"}},
        {"32-bit",
         true,
         0,
         0,
         "g/rgb32.bmp",
         "H",
         {"load plaintext @", "info plaintext", "open plaintext", "message Error HIDE: BITMAP NOT 24 BIT",
          "close plaintext", "repaint plaintext"}},
        {"too-small",
         true,
         23,
         1,
         "",
         "HI",
         {"load plaintext @", "info plaintext", "open plaintext",
          "message Error Hide Error: BITMAP TO SMALL FOR PLAINTEXT", "close plaintext", "repaint plaintext"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost fresh;
        state = CommandState{};
        state.intBits.fill(1); // a refusal leaves the buffer alone
        if (c.chooseImage && *c.corpusFile != '\0') {
            // This sets the paths; the 1 x 1 file it writes is then overwritten by the corpus
            // picture.
            chooseImage(1, 1, c.name);
            std::filesystem::copy_file(std::string(MIRELITH_CORPUS_DIR) + "/" + c.corpusFile, imagePath,
                                       std::filesystem::copy_options::overwrite_existing);
        } else if (c.chooseImage) {
            chooseImage(c.width, c.height, c.name);
        } else {
            // With no image chosen the state's paths stay empty; the name is set only for the
            // check below that no file appeared.
            cipherPath = scratch.path(std::string(c.name) + "b.bmp");
        }
        fresh.plaintext = c.text;
        state.strPayload = toUpper(c.text);
        EXPECT_EQ(hideOn(state, fresh), CommandOutcome::Refused);
        std::vector<std::string> expected;
        for (std::string line : c.expected) {
            if (auto at = line.find('@'); at != std::string::npos) {
                line.replace(at, 1, imagePath);
            }
            expected.push_back(line);
        }
        EXPECT_EQ(fresh.calls(), expected);
        EXPECT_FALSE(std::filesystem::exists(cipherPath));
        EXPECT_EQ(std::count(state.intBits.begin(), state.intBits.end(), 1), carrier::kBufferSlots);
        EXPECT_EQ(fresh.openContexts(), 0);
        EXPECT_FALSE(state.commandRunning);
    }
}

// What info reports as capacity must be exactly the longest text Hide takes.
TEST_F(HideTest, MessageCapacityFitsAndOneMoreCharacterDoesNot) {
    // The first two sizes have no room for text at all. All six stay below the 993 cap, so one
    // character too many meets the size check and not the length check.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1}, {19, 1}, {6, 4}, {23, 1}, {7, 5}, {11, 13}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const int chars = messageCapacity(width, height);
        const std::string name = "fit" + std::to_string(width) + "x" + std::to_string(height);
        // Empty text is refused for another reason, so pictures with no capacity skip the fitting
        // run.
        if (chars > 0) {
            chooseImage(width, height, name);
            setText(std::string(static_cast<std::size_t>(chars), 'q'));
            EXPECT_EQ(hideOn(state, host), CommandOutcome::Completed);
        }
        chooseImage(width, height, name + "more");
        setText(std::string(static_cast<std::size_t>(chars) + 1, 'q'));
        host.log.clear();
        EXPECT_EQ(hideOn(state, host), CommandOutcome::Refused);
        const Calls calls = host.calls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "message Error Hide Error: BITMAP TO SMALL FOR PLAINTEXT"),
                  calls.end());
    }
}

TEST_F(HideTest, DepthIsJudgedBeforeSize) {
    testing::BmpFields fields;
    fields.width = 4;
    fields.bitsPerPixel = 8;
    fields.palette = {makeRgb(1, 2, 3)};
    fields.pixels = testing::packRows(4, 1, 8, [](std::int32_t, std::int32_t) { return 0u; });
    chooseImage(1, 1, "tiny8");
    testing::writeBytes(imagePath, testing::buildBmp(fields));
    setText("HI"); // 72 bits, and four pixels hold only 12
    EXPECT_EQ(hideOn(state, host), CommandOutcome::Refused);
    EXPECT_EQ(host.calls(), (Calls{"load plaintext " + imagePath, "info plaintext", "open plaintext",
                                   "message Error HIDE: BITMAP NOT 24 BIT", "close plaintext", "repaint plaintext"}));
}

TEST_F(HideTest, ExistingCipherImageIsReplacedAndRunsRepeatExactly) {
    chooseImage(40, 30);
    setText("same message twice");
    std::filesystem::copy_file(imagePath, cipherPath); // an earlier file at the output path
    ASSERT_EQ(hideOn(state, host), CommandOutcome::Completed);
    const std::vector<std::uint8_t> first = readBytes(cipherPath);
    // The second run reads the untouched image again, so it must give the same bytes although the
    // first one's output is already there.
    ASSERT_EQ(hideOn(state, host), CommandOutcome::Completed);
    EXPECT_EQ(readBytes(cipherPath), first);
    EXPECT_NE(first, readBytes(imagePath));
}

TEST_F(HideTest, EmbedsThePayloadWithTheCountOfThePlaintextBox) {
    const std::vector<std::uint8_t> original = chooseImage(20, 20);
    host.plaintext = "hello";
    state.strPayload = "XLIIS"; // what Encrypt leaves: ciphertext of the same length
    state.strKeyAlphabet = "KEY";
    const CommandState before = state;
    ASSERT_EQ(hideOn(state, host), CommandOutcome::Completed);
    EXPECT_EQ(readBytes(cipherPath), testing::referenceCipherFile(original, "ScB0005XLIIS"));
    EXPECT_EQ(state.strImagePath, before.strImagePath);
    EXPECT_EQ(state.strCipherPath, before.strCipherPath);
    EXPECT_EQ(state.strPayload, before.strPayload);
    EXPECT_EQ(state.strKeyAlphabet, before.strKeyAlphabet);
}

TEST_F(HideTest, AnUnreadableImageIsReportedAndNothingElseHappens) {
    chooseImage(10, 10);
    // Removing the file after the paths are set makes the load itself fail, which gives Failed; a
    // rule of the command not met gives Refused.
    std::filesystem::remove(imagePath);
    setText("HI");
    EXPECT_EQ(hideOn(state, host), CommandOutcome::Failed);
    EXPECT_EQ(host.calls(), (Calls{"load plaintext " + imagePath,
                                   "message Error HIDE: " + imagePath + ": No such file or directory"}));
    EXPECT_FALSE(std::filesystem::exists(cipherPath));
}

TEST_F(HideTest, AFailedSaveIsReportedAndLeavesWhatWasAtThePath) {
    chooseImage(10, 10);
    setText("HI");
    std::filesystem::create_directory(cipherPath); // the output path is a folder
    std::filesystem::path keep = std::filesystem::path(cipherPath) / "keep.txt";
    std::ofstream(keep) << "still here";
    EXPECT_EQ(hideOn(state, host), CommandOutcome::Failed);
    const Calls calls = host.calls();
    // An ASSERT, since the lines below index up to calls[6]: five calls up to the repaint, then
    // the save and its message.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[5], "save plaintext " + cipherPath);
    // rfind from position 0 tests only whether the message starts this way, leaving the system's
    // reason open.
    EXPECT_EQ(calls[6].rfind("message Error HIDE: " + cipherPath + ": ", 0), 0u) << calls[6];
    EXPECT_TRUE(std::filesystem::is_directory(cipherPath));
    EXPECT_TRUE(std::filesystem::exists(keep));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.root()), {}), 2) << "no temporary file left";
}

TEST_F(HideTest, ExitDuringThePixelLoopSavesNothing) {
    chooseImage(30, 30);
    setText("HI");
    // At 30 x 30 the load fits in one chunk and does not pump, so the first stop comes in the
    // pixel loop.
    host.onPump = [] { return false; };
    EXPECT_EQ(hideOn(state, host), CommandOutcome::Aborted);
    EXPECT_GE(host.pumps(), 1);
    EXPECT_FALSE(std::filesystem::exists(cipherPath));
    EXPECT_EQ(host.openContexts(), 0);
}

// Loading and saving run the pump between 8 MiB chunks, so the picture is larger than one. The
// pump says stop once the named step has begun.
TEST_F(HideTest, ExitDuringALoadOrTheSaveAbortsWithoutAMessage) {
    // 1800 * 1800 * 3 = 9720000 bytes, over the 8388608 of one chunk, so each load and save pumps
    // at least once.
    chooseImage(1800, 1800);
    setText("HI");
    const std::string earlier = "earlier";
    std::ofstream(cipherPath) << earlier;
    const Calls completed = completedCalls();
    // Stopping in the save leaves the first six calls of a full run, with no reloads and no
    // message.
    const struct {
        std::string stoppedIn;
        Calls calls;
    } cases[] = {
        {"load plaintext " + imagePath, {"load plaintext " + imagePath}},
        {"save plaintext " + cipherPath, Calls(completed.begin(), completed.begin() + 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stoppedIn);
        FakeHost stopping;
        stopping.plaintext = host.plaintext;
        // The host logs a step before pumping in it, so the last call names the step under way;
        // earlier steps see true and go on.
        stopping.onPump = [&] { return stopping.calls().back() != c.stoppedIn; };
        EXPECT_EQ(hideOn(state, stopping), CommandOutcome::Aborted);
        EXPECT_EQ(stopping.calls(), c.calls);
        std::ifstream cipher(cipherPath);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(cipher), {}), earlier);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.root()), {}), 2)
            << "no temporary file left";
        EXPECT_FALSE(state.commandRunning);
    }
}

TEST_F(HideTest, CommandsStartedFromThePumpAreTurnedAway) {
    chooseImage(30, 30);
    setText("HI");
    std::vector<CommandOutcome> nested;
    // Both nested calls use the same state and host as the running command. They must return at
    // once: a nested Hide that really ran would pump again and nest further.
    host.onPump = [&] {
        nested.push_back(revealOn(state, host));
        nested.push_back(hideOn(state, host));
        return true;
    };
    ASSERT_EQ(hideOn(state, host), CommandOutcome::Completed);
    // Without this the loop below would pass even if the pump had never run.
    ASSERT_FALSE(nested.empty());
    for (CommandOutcome outcome : nested) {
        EXPECT_EQ(outcome, CommandOutcome::Aborted);
    }
    // The turned-away commands must leave no trace in the log, not even a message.
    EXPECT_EQ(host.calls(), completedCalls());
    EXPECT_FALSE(state.commandRunning);
}

} // namespace
} // namespace mirelith
