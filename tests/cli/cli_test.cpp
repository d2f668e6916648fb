/*
 * Runs the command-line program as a child process and checks hiding, revealing, the keyed cipher
 * and info without any passphrase. A test fills its own folder through the fixture's helpers, runs
 * commands there by bare file name, and compares output, exit code and files exactly. Hide writes
 * a new image beside the original, and the later reveal or info in a test reads that one. Exit
 * code 1 stands for a refused input and 2 for wrong usage.
 */
#include "carrier_fixtures.h"
#include "child_process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace mirelith {
namespace {

using testing::ChildResult;
using testing::TempDir;

// The folder starts empty for each test, so a test makes the images and texts it needs before it
// runs the program.
class CliTest : public ::testing::Test {
protected:
    ChildResult cli(const std::vector<std::string>& args, const std::string& input = {}) {
        return testing::runProgram(MIRELITH_CLI, args, input, dir.root());
    }
    // Returns the bytes it wrote, for tests that build the expected carrier from them or check
    // that the original stayed the same.
    std::vector<std::uint8_t> image(const std::string& name, std::int32_t width, std::int32_t height) {
        return testing::writeBmp24(dir.path(name), width, height, testing::noisyColours(width, height, 5));
    }
    void text(const std::string& name, const std::string& content) {
        std::ofstream(dir.path(name), std::ios::binary) << content;
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir.path(name)); }

    TempDir dir;
};

TEST_F(CliTest, HideThenRevealGivesTheBytesBack) {
    const std::vector<std::uint8_t> original = image("sea.bmp", 64, 48);
    // Holds a CRLF, a tab, a byte above 127 and a control character. Only the letters a to z are
    // changed by hide, so 0xe9 must come back as it is and not as an upper-case Latin-1 letter.
    const std::string message = "Line one\r\nline two\t\xe9\x01";
    text("note.txt", message);
    ChildResult hidden = cli({"hide", "sea.bmp", "note.txt"});
    EXPECT_EQ(hidden.exitCode, 0) << hidden.err;
    EXPECT_EQ(hidden.out, "HIDE COMPLETE - seab.bmp\n");
    // The text has 8 + 2 + 8 + 3 = 21 bytes, which the header gives as 0021.
    EXPECT_EQ(testing::readBytes(dir.path("seab.bmp")),
              testing::referenceCipherFile(original, "ScB0021LINE ONE\r\nLINE TWO\t\xe9\x01"));
    EXPECT_EQ(testing::readBytes(dir.path("sea.bmp")), original);

    ChildResult revealed = cli({"reveal", "seab.bmp"});
    EXPECT_EQ(revealed.exitCode, 0) << revealed.err;
    EXPECT_EQ(revealed.out, "LINE ONE\r\nLINE TWO\t\xe9\x01") << "byte for byte, no newline added";
}

TEST_F(CliTest, WithAKeyHideEnciphersAndRevealDeciphers) {
    image("sea.bmp", 64, 48);
    // The first line alone is the key, and its CRLF end must not disturb it.
    text("key.txt", "zebra\r\nignored second line");
    ChildResult hidden =
        cli({"hide", "--key-file", "key.txt", "sea.bmp", "-", "--output", "out.bmp"}, "attack at dawn");
    ASSERT_EQ(hidden.exitCode, 0) << hidden.err;
    EXPECT_EQ(hidden.out, "HIDE COMPLETE - out.bmp\n");
    EXPECT_FALSE(exists("seab.bmp"));
    // The key zebra gives the alphabet ZEBRA followed by the unused letters in order, so a becomes
    // Z, t becomes S and c becomes B: attack turns into ZSSZBI. Without a key, reveal shows this
    // enciphered text.
    EXPECT_EQ(cli({"reveal", "out.bmp"}).out, "ZSSZBI ZS RZVL");
    // The key works in either case. Deciphered text comes out in lower case, so capitals in a
    // message do not survive.
    EXPECT_EQ(cli({"reveal", "out.bmp", "--key", "ZEBRA"}).out, "attack at dawn");
    // A pasted alphabet works as its key.
    EXPECT_EQ(cli({"reveal", "out.bmp", "--key=ZEBRACDFGHIJKLMNOPQSTUVWXY"}).out, "attack at dawn");
}

TEST_F(CliTest, EncryptAndDecryptFilter) {
    text("plain.txt", "Hello, World");
    // Commas and spaces pass through unchanged, and only letters are replaced.
    EXPECT_EQ(cli({"encrypt", "--key", "zebra", "plain.txt"}).out, "FAJJM, VMPJR");
    EXPECT_EQ(cli({"decrypt", "--key", "zebra"}, "FAJJM, VMPJR").out, "hello, world");
    ChildResult noKey = cli({"encrypt", "plain.txt"});
    EXPECT_EQ(noKey.exitCode, 2);
}

TEST_F(CliTest, RefusalsGoToStandardErrorAndWriteNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string error;
    };
    // Large enough that the 994 characters are refused for the limit on the text and not for the
    // size of the picture.
    image("big.bmp", 200, 200);
    // The pixels have 69 colour bytes. At eight a character that is room for 8, and the header
    // takes 7, so the two letters do not fit.
    image("tiny.bmp", 23, 1);
    // A palette image with 8 bits a pixel, which the program can read as a BMP but must not use as
    // a carrier.
    std::filesystem::copy_file(std::string(MIRELITH_CORPUS_DIR) + "/g/pal8.bmp", dir.path("pal8.bmp"));
    const Case cases[] = {
        {"too-long", {"hide", "big.bmp", "-"}, std::string(994, 'a'), "mirelith-cli: TEXT FILE TO LARGE\n"},
        {"empty-text", {"hide", "big.bmp", "-"}, "", "mirelith-cli: Plaintext File Not Selected\n"},
        {"not-24-bit", {"hide", "pal8.bmp", "-"}, "HI", "mirelith-cli: BITMAP NOT 24 BIT\n"},
        {"too-small", {"hide", "tiny.bmp", "-"}, "HI", "mirelith-cli: BITMAP TO SMALL FOR PLAINTEXT\n"},
        {"missing-image", {"hide", "none.bmp", "-"}, "HI", "mirelith-cli: none.bmp: No such file or directory\n"},
        {"no-message", {"reveal", "big.bmp"}, "", "mirelith-cli: BITMAP DOES NOT CONTAIN MESSAGE\n"},
        {"missing-text",
         {"hide", "big.bmp", "nothing.txt"},
         "",
         "mirelith-cli: nothing.txt: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult result = cli(c.args, c.input);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, c.error);
        EXPECT_EQ(result.out, "");
    }
    // Lists exactly the images made above, in order. A new input file for a case has to be added
    // here too.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"big.bmp", "pal8.bmp", "tiny.bmp"})) << "nothing written";
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
    image("sea.bmp", 30, 30);
    // Usage is checked before files are opened: info with missing.key ends with 2 for the option,
    // not 1 for the absent file. Several cases ask standard input for both key and text, which it
    // cannot give.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"hide", "sea.bmp"},
        {"reveal"},
        {"frobnicate", "sea.bmp"},
        {"reveal", "sea.bmp", "--colour"},
        {"hide", "sea.bmp", "-", "--output", "sea.bmp"},
        {"hide", "sea.bmp", "-", "--output"},
        {"reveal", "sea.bmp", "--key", "a", "--key-file", "k"},
        {"info", "sea.bmp", "--output", "x.bmp"},
        {"info", "sea.bmp", "--key", "zebra"},
        {"info", "sea.bmp", "--key-file", "missing.key"},
        {"encrypt", "--key="},
        {"encrypt", "--key-file", "-", "-"},
        {"encrypt", "--key-file", "-"},
        {"hide", "sea.bmp", "-", "--key-file", "-"},
        {"hide", "sea.bmp", "-", "--output", "-"},
        {"reveal", "-"},
    };
    for (const auto& args : cases) {
        // The input is not empty, so a case that reads its text from there cannot fail for an
        // empty text instead.
        ChildResult result = cli(args, "HI");
        EXPECT_EQ(result.exitCode, 2) << ::testing::PrintToString(args);
        EXPECT_NE(result.err.find("usage: mirelith-cli"), std::string::npos);
    }
    // A row of 30 pixels takes 90 bytes, padded to 92, after 54 bytes of headers. The size shows
    // that the case naming the image as its own output did not replace it.
    EXPECT_EQ(testing::readBytes(dir.path("sea.bmp")).size(), 54u + 30 * 92);
}

TEST_F(CliTest, HelpShowsEveryCommandWithAnExample) {
    ChildResult help = cli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* example :
         {"mirelith-cli hide sea.bmp", "mirelith-cli reveal seab.bmp", "mirelith-cli encrypt", "mirelith-cli decrypt",
          "mirelith-cli info", "mirelith-cli seal", "mirelith-cli unseal", "process list", "--passphrase-file FILE"}) {
        EXPECT_NE(help.out.find(example), std::string::npos) << example;
    }
    // Compared whole, so a new version number has to be changed here as well.
    EXPECT_EQ(cli({"--version"}).out, "mirelith-cli 1.2\n");
}

TEST_F(CliTest, InfoTellsCapacityAndMessage) {
    image("sea.bmp", 10, 10);
    text("m.txt", "HI");
    ASSERT_EQ(cli({"hide", "sea.bmp", "m.txt"}).exitCode, 0);
    // The 100 pixels have 300 colour bytes, room for 37 characters at eight bytes each; less the 7
    // of the header, that is 30.
    EXPECT_EQ(cli({"info", "seab.bmp"}).out,
              "width: 10\nheight: 10\nbits per pixel: 24\ncapacity: 30 characters\nconceal: conceals up to 0 bytes\n"
              "message: 2 characters\n");
    // The original still reports no message after the hide, because the text went into seab.bmp.
    EXPECT_EQ(cli({"info", "sea.bmp"}).out,
              "width: 10\nheight: 10\nbits per pixel: 24\ncapacity: 30 characters\nconceal: conceals up to 0 bytes\n"
              "message: none\n");
}

TEST_F(CliTest, AwkwardPathNames) {
    for (const std::string name : {"with space.bmp", "caf\xc3\xa9 \xe2\x98\x95.bmp", "-dash.bmp"}) {
        SCOPED_TRACE(name);
        image(name, 20, 20);
        // Drops the four characters of the extension and adds b.bmp, so -dash.bmp becomes
        // -dashb.bmp.
        const std::string cipher = name.substr(0, name.size() - 4) + "b.bmp";
        // The double dash ends the options; without it a name that starts with a dash would be
        // read as one.
        ChildResult hidden = cli({"hide", "--", name, "-"}, "odd names");
        EXPECT_EQ(hidden.exitCode, 0) << hidden.err;
        EXPECT_EQ(hidden.out, "HIDE COMPLETE - " + cipher + "\n");
        EXPECT_EQ(cli({"reveal", "--", cipher}).out, "ODD NAMES");
    }
}

} // namespace
} // namespace mirelith
