/*
 * Runs the command-line program as a child process to check conceal, uncover, reveal and info
 * together on real files. Each test starts in its own folder with a noisy picture, a passphrase
 * file and a payload of exactly the largest size that picture takes. conceal writes a new picture,
 * and uncover must return the same bytes from it given the same passphrase. The tests compare exit
 * codes, standard output and standard error as exact text, so any change of wording shows here.
 */
#include "carrier_fixtures.h"
#include "child_process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace mirelith {
namespace {

using testing::ChildResult;
using testing::TempDir;

constexpr const char* kNothing = "mirelith-cli: no concealed message opens with this passphrase\n";

// Every byte value, over and over.
std::string everyByteValue(std::size_t length) {
    // At 573 bytes this runs through all values twice and 61 values into a third pass, so zero
    // bytes, line breaks and bytes that are not valid UTF-8 must all survive.
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<char>(i % 256);
    }
    return bytes;
}

// 200 x 150 pixels conceal up to 573 bytes.
constexpr std::size_t kBound = 573;

class CliConcealTest : public ::testing::Test {
protected:
    void SetUp() override {
        original = testing::writeBmp24(dir.path("sea.bmp"), 200, 150, testing::noisyColours(200, 150, 4));
        text("pass.txt", "correct horse battery staple\n");
        text("letter.bin", everyByteValue(kBound));
    }
    ChildResult cli(const std::vector<std::string>& args, const std::string& input = {}) {
        // The child runs in the temporary folder, which is why the arguments can be bare file
        // names and the messages repeat them without a path.
        return testing::runProgram(MIRELITH_CLI, args, input, dir.root());
    }
    void text(const std::string& name, const std::string& content) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a child process reads it.
        std::ofstream(dir.path(name), std::ios::binary) << content;
    }

    TempDir dir;
    std::vector<std::uint8_t> original;
};

TEST_F(CliConcealTest, UncoverGivesBackTheExactBytesAndNothingElseSeesThem) {
    ChildResult made = cli({"conceal", "sea.bmp", "letter.bin", "--passphrase-file", "pass.txt"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // Without --output the new name comes from the picture's own, with a b before the extension:
    // sea.bmp gives seab.bmp.
    EXPECT_EQ(made.out, "CONCEAL COMPLETE - seab.bmp\n");
    EXPECT_EQ(made.err, "");

    ChildResult uncovered = cli({"uncover", "seab.bmp", "--passphrase-file", "pass.txt"});
    EXPECT_EQ(uncovered.exitCode, 0) << uncovered.err;
    EXPECT_EQ(uncovered.out, everyByteValue(kBound));
    EXPECT_EQ(uncovered.err, "");

    // The designed reader and info see a picture without a message.
    ChildResult revealed = cli({"reveal", "seab.bmp"});
    EXPECT_EQ(revealed.exitCode, 1);
    EXPECT_EQ(revealed.err, "mirelith-cli: BITMAP DOES NOT CONTAIN MESSAGE\n");
    // Equal output means that info reports the same size, capacity, conceal line and absence of a
    // message for both pictures.
    EXPECT_EQ(cli({"info", "seab.bmp"}).out, cli({"info", "sea.bmp"}).out);

    // --output names another path; a second conceal of the same file differs.
    ChildResult again = cli({"conceal", "sea.bmp", "letter.bin", "--passphrase-file", "pass.txt", "--output", "o.bmp"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "CONCEAL COMPLETE - o.bmp\n");
    EXPECT_NE(testing::readBytes(dir.path("o.bmp")), testing::readBytes(dir.path("seab.bmp")));
}

// A wrong passphrase, a clean picture and one changed bit give one answer and print nothing.
TEST_F(CliConcealTest, WhatDoesNotOpenSaysOneThing) {
    text("short.bin", "meet at the mill");
    ASSERT_EQ(cli({"conceal", "sea.bmp", "short.bin", "--passphrase-file", "pass.txt"}).exitCode, 0);
    std::vector<std::uint8_t> changed = testing::readBytes(dir.path("seab.bmp"));
    // A byte in every value's neighbourhood: some of its three values carry.
    for (std::size_t i = 54; i < changed.size(); i += 97) {
        // Stepping 255 down to 254 avoids a wrap to 0. Each touched byte moves by one, and its
        // lowest bit flips either way.
        changed[i] = changed[i] == 255 ? 254 : static_cast<std::uint8_t>(changed[i] + 1);
    }
    testing::writeBytes(dir.path("changed.bmp"), changed);
    // One letter more than the right passphrase, so a comparison that stopped at the shorter
    // length would be caught.
    text("wrong.txt", "correct horse battery stapler\n");
    const std::vector<std::vector<std::string>> runs = {
        {"uncover", "seab.bmp", "--passphrase-file", "wrong.txt"},
        {"uncover", "sea.bmp", "--passphrase-file", "pass.txt"},
        {"uncover", "changed.bmp", "--passphrase-file", "pass.txt"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[1] + " " + args[3]);
        ChildResult got = cli(args);
        EXPECT_EQ(got.exitCode, 1);
        EXPECT_EQ(got.err, kNothing);
        EXPECT_EQ(got.out, "");
    }
}

// What refuses a conceal without the passphrase refuses it before the passphrase is read, and
// nothing is written.
TEST_F(CliConcealTest, CheapRefusalsComeBeforeThePassphrase) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string error;
    };
    text("text.bmp", "not a picture");
    // One byte over the bound; letter.bin, at the bound itself, is accepted in the test of the
    // exact bytes.
    text("long.bin", everyByteValue(kBound + 1));
    testing::writeBmp24(dir.path("tiny.bmp"), 10, 10, testing::noisyColours(10, 10, 1));
    std::filesystem::create_directory(dir.path("folder"));
    // Opening a FIFO for writing normally blocks until a reader comes, so conceal has to find out
    // what the output is before it opens it that way, or this run would hang.
    ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0644), 0);
    const Case cases[] = {
        {"missing image", {"conceal", "none.bmp", "letter.bin"}, "none.bmp: No such file or directory"},
        {"not a BMP", {"conceal", "text.bmp", "letter.bin"}, "text.bmp: not a BMP file"},
        {"too small", {"conceal", "tiny.bmp", "letter.bin"}, "tiny.bmp: too small a picture to conceal anything in"},
        {"missing file", {"conceal", "sea.bmp", "none.bin"}, "none.bin: No such file or directory"},
        {"file is a folder", {"conceal", "sea.bmp", "folder"}, "folder: Is a directory"},
        {"too long", {"conceal", "sea.bmp", "long.bin"}, "long.bin: longer than the 573 bytes this picture conceals"},
        {"missing output folder",
         {"conceal", "sea.bmp", "letter.bin", "--output", "gone/x.bmp"},
         "gone/x.bmp: No such file or directory"},
        {"output is a folder", {"conceal", "sea.bmp", "letter.bin", "--output", "folder"}, "folder: Is a directory"},
        {"output is a FIFO", {"conceal", "sea.bmp", "letter.bin", "--output", "fifo"}, "fifo: not a regular file"},
        {"uncover, missing image", {"uncover", "none.bmp"}, "none.bmp: No such file or directory"},
        {"uncover, not a BMP", {"uncover", "text.bmp"}, "text.bmp: not a BMP file"},
    };
    // Taken after all the inputs are made, so the comparison at the end shows any output or
    // leftover file from the refused runs.
    const std::vector<std::string> before = dir.entries();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        // unread.txt does not exist. If the passphrase were read first, the error would name this
        // file instead of the one that each case expects.
        args.insert(args.end(), {"--passphrase-file", "unread.txt"});
        ChildResult got = cli(args);
        EXPECT_EQ(got.exitCode, 1);
        EXPECT_EQ(got.err, "mirelith-cli: " + c.error + "\n");
        EXPECT_EQ(got.out, "");
    }
    EXPECT_EQ(dir.entries(), before);
}

TEST_F(CliConcealTest, InfoSaysHowMuchAPictureConcealsAndWarnsOfAFlatOne) {
    // All 30000 pixels have one colour, the opposite of the noise in sea.bmp, which gets no
    // warning. The conceal bound stays at 573 bytes in both, so here it follows the size and not
    // the content.
    testing::writeBmp24(dir.path("flat.bmp"), 200, 150, std::vector<ColorRef>(200 * 150, makeRgb(40, 90, 200)));
    EXPECT_EQ(cli({"info", "sea.bmp"}).out, "width: 200\nheight: 150\nbits per pixel: 24\ncapacity: 993 characters\n"
                                            "conceal: conceals up to 573 bytes\nmessage: none\n");
    // The same wording is expected from info on standard output and from conceal on standard
    // error.
    const std::string warning = "100% of its pixels repeat their left neighbour; changes in flat areas can be found, "
                                "so a photograph hides better";
    EXPECT_EQ(cli({"info", "flat.bmp"}).out, "width: 200\nheight: 150\nbits per pixel: 24\ncapacity: 993 characters\n"
                                             "conceal: conceals up to 573 bytes; warning: " +
                                                 warning + "\nmessage: none\n");
    // conceal warns and goes on.
    text("short.bin", "x");
    ChildResult made = cli({"conceal", "flat.bmp", "short.bin", "--passphrase-file", "pass.txt"});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(made.err, "mirelith-cli: warning: flat.bmp: " + warning + "\n");
    // The warning does not weaken the result: the message in the flat picture still opens.
    EXPECT_EQ(cli({"uncover", "flatb.bmp", "--passphrase-file", "pass.txt"}).out, "x");
}

} // namespace
} // namespace mirelith
