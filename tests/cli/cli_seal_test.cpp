/*
 * Runs the command-line program as a child process and checks sealing with a passphrase from the
 * outside: exit codes, both output streams and the files left behind. The fixture gives a test its
 * own folder with a carrier image and a passphrase file, and the runs use that folder as working
 * directory, so a hide in one step feeds the reveal or info in the next. Where a test needs a
 * carrier that hide would not write, it builds the bytes with the reference cipher and the
 * untouched image. Failures while running exit with 1 and mistakes in the arguments with 2.
 */
#include "carrier/carrier_format.h"
#include "carrier_fixtures.h"
#include "child_process.h"
#include "sanitizers.h"
#include "seal/sealed_format.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace mirelith {
namespace {

using testing::ChildResult;
using testing::TempDir;

// One message serves a wrong passphrase, a changed character, malformed base64 and text that was
// never sealed. The tests compare it whole, so a more specific error for one of these cases would
// fail them.
constexpr const char* kWrong = "mirelith-cli: wrong passphrase, or the message was changed\n";

// Each byte value, then again until the longest text that seals into a carrier: 683 bytes.
std::string everyByteValue(std::size_t length = 683) {
    // The length is the sealed format's limit worked backwards: 993 characters less the 5 of the
    // tag leave 988 of base64, which hold 741 bytes, and 58 of those go to salt, limits, nonce and
    // authentication tag, leaving 683.
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        // Counts down from 255, so byte 0 is 255, byte 255 is 0 and byte 256 is 255 again. From
        // 256 bytes on, the text holds NUL, CR, LF and bytes that are not valid UTF-8, so handling
        // it as a C string or as lines would lose data.
        bytes[i] = static_cast<char>(255 - i % 256);
    }
    return bytes;
}

class CliSealTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bytes of the untouched image are kept because referenceCipherFile needs them to work
        // out what a carrier must look like.
        original = testing::writeBmp24(dir.path("sea.bmp"), 64, 48, testing::noisyColours(64, 48, 9));
        text("pass.txt", "correct horse battery staple\n");
    }
    // Arguments may be bare file names because the child starts in the test's folder. With no
    // input given, the child gets an empty standard input.
    ChildResult cli(const std::vector<std::string>& args, const std::string& input = {}) {
        return testing::runProgram(MIRELITH_CLI, args, input, dir.root());
    }
    // Replaces the file if it exists. The temporary stream is closed at the end of the statement,
    // so a program started afterwards finds the content complete.
    void text(const std::string& name, const std::string& content) {
        std::ofstream(dir.path(name), std::ios::binary) << content;
    }
    // The sealed text Hide carried, read back without a passphrase.
    std::string carried(const std::string& image) { return cli({"reveal", image}).out; }

    TempDir dir;
    std::vector<std::uint8_t> original;
};

TEST_F(CliSealTest, HideSealsAndRevealGivesTheExactBytesBack) {
    const std::string message = everyByteValue();
    text("note.bin", message);
    ChildResult hidden = cli({"hide", "sea.bmp", "note.bin", "--passphrase-file", "pass.txt"});
    ASSERT_EQ(hidden.exitCode, 0) << hidden.err;
    EXPECT_EQ(hidden.out, "HIDE COMPLETE - seab.bmp\n");

    // The carrier holds the sealed text as it is, not upper-cased, and it fills the carrier.
    const std::string sealed = carried("seab.bmp");
    // The 683-byte message gives exactly the 993 characters that info reports as the capacity
    // below, so this is the largest case that must succeed.
    EXPECT_EQ(sealed.size(), 993u);
    EXPECT_EQ(sealed.rfind("mls1:", 0), 0u) << sealed;
    // Compares the whole file, so a changed pixel outside the message would show too. The header
    // is ScB and the length in four digits, here 0993.
    EXPECT_EQ(testing::readBytes(dir.path("seab.bmp")), testing::referenceCipherFile(original, "ScB0993" + sealed));

    ChildResult revealed = cli({"reveal", "seab.bmp", "--passphrase-file", "pass.txt"});
    EXPECT_EQ(revealed.exitCode, 0) << revealed.err;
    EXPECT_EQ(revealed.out, message);
    EXPECT_EQ(revealed.err, "");
    EXPECT_EQ(cli({"info", "seab.bmp"}).out, "width: 64\nheight: 48\nbits per pixel: 24\ncapacity: 993 characters\n"
                                             "conceal: conceals up to 17 bytes\n"
                                             "message: 993 characters, sealed (3 passes over 256 MiB)\n");
}

// Info judges the text without a passphrase, so the parts need no real encryption: a box of 20
// filler bytes is enough to be described.
TEST_F(CliSealTest, InfoTellsASealedMessageByTheStartOfItsText) {
    seal::SealedParts parts;
    parts.box.assign(20, 0x55);
    // The second number is a power of two in KiB: 10 means 1024 KiB, told as 1 MiB, and 21 means 2
    // GiB, which is over the 1 GiB allowed and is told as such.
    parts.limits = seal::Limits{2, 10};
    const std::string cheap = seal::formatSealed(parts);
    parts.limits = seal::Limits{3, 21};
    const std::string dear = seal::formatSealed(parts);
    struct Case {
        std::string message;
        std::string told;
    };
    // The tag alone makes a text count as sealed; the passes and memory are added only when the
    // rest can be read. The tag is case-sensitive, so MLS1: is an ordinary message, and so is a
    // text that stops before the tag is complete.
    const Case cases[] = {
        {cheap, ", sealed (2 passes over 1 MiB)"},
        {dear, ", sealed, but asking for 3 passes over 2 GiB to open, more than the 10 passes over 1 GiB allowed"},
        {"mls1:", ", sealed"},
        {"mls1:" + std::string(30, '*'), ", sealed"},
        {"MLS1:" + cheap.substr(5), ""},
        {"mls", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const int length = static_cast<int>(c.message.size());
        // The carrier is built directly because hide would upper-case the malformed texts, and the
        // lower-case tag would be lost.
        const std::vector<std::uint8_t> file =
            testing::referenceCipherFile(original, carrierHeader(length) + c.message);
        std::ofstream(dir.path("x.bmp"), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        const std::string out = cli({"info", "x.bmp"}).out;
        // If the output has no message line, find gives npos and substr throws, which ends the
        // test as a failure instead of comparing something meaningless.
        EXPECT_EQ(out.substr(out.find("message: ")),
                  "message: " + std::to_string(length) + " characters" + c.told + "\n");
    }
}

TEST_F(CliSealTest, AWrongPassphraseOrAChangedBitPrintsNothing) {
    text("note.txt", "meet at the mill");
    ASSERT_EQ(cli({"hide", "sea.bmp", "note.txt", "--passphrase-file", "pass.txt"}).exitCode, 0);
    const std::string sealed = carried("seab.bmp");
    // The 16 bytes of the note and 58 of overhead make 74, which unpadded base64 writes in 99
    // characters. The positions in the flip table hold for this length only, so another note text
    // needs new ones.
    ASSERT_EQ(sealed.size(), 5u + 99);

    // The wrong passphrase is the right one with a letter added, so comparing only the beginning
    // would not be enough to refuse it.
    text("wrong.txt", "correct horse battery stapler\n");
    ChildResult wrong = cli({"reveal", "seab.bmp", "--passphrase-file", "wrong.txt"});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(wrong.err, kWrong);
    EXPECT_EQ(wrong.out, "");

    // The index counts from the start of the sealed text, tag included, and bit 0 is the lowest
    // bit of the ASCII character, not of the decoded value.
    struct Flip {
        const char* where;
        std::size_t character;
        int bit;
    };
    // Characters of the sealed text: 0-4 the tag, 5-26 the salt, 26-28 the limits (this flip asks
    // for 2^210 KiB, refused before any key is derived), then the nonce, the ciphertext and its tag.
    const Flip flips[] = {{"tag", 0, 0},    {"tag's last", 4, 1},  {"salt", 10, 2}, {"limits", 27, 0},
                          {"nonce", 40, 3}, {"ciphertext", 70, 4}, {"mac", 98, 1},  {"last", 103, 0}};
    for (const Flip& flip : flips) {
        SCOPED_TRACE(flip.where);
        std::string changed = sealed;
        // For the limits, character 27 is M, value 12, and becomes L, value 11. Those six bits
        // hold the low four of the pass count and the top two of the memory exponent, so 3 passes
        // and 18 become 2 passes and 210. The last character has two spare bits, as 99 characters
        // carry 594 bits for 592 of data; a flip from 0 to 1 touches only those and must be
        // refused all the same.
        changed[flip.character] = static_cast<char>(changed[flip.character] ^ (1 << flip.bit));
        // A changed text may no longer have the exact sealed form, and hide would then upper-case
        // it. The reference cipher carries it as it is, with 0104 for the 5 + 99 characters.
        const std::vector<std::uint8_t> file = testing::referenceCipherFile(original, "ScB0104" + changed);
        std::ofstream(dir.path("changed.bmp"), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        ChildResult result = cli({"reveal", "changed.bmp", "--passphrase-file", "pass.txt"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, kWrong);
        EXPECT_EQ(result.out, "");
    }
    // A message that was never sealed does not open either.
    ASSERT_EQ(cli({"hide", "sea.bmp", "-", "--output", "plain.bmp"}, "HELLO").exitCode, 0);
    EXPECT_EQ(cli({"reveal", "plain.bmp", "--passphrase-file", "pass.txt"}).err, kWrong);
}

TEST_F(CliSealTest, SealAndUnsealAloneRoundTripThroughFilesAndPipes) {
    text("note.bin", everyByteValue(300));
    ChildResult sealed = cli({"seal", "note.bin", "--passphrase-file", "pass.txt"});
    ASSERT_EQ(sealed.exitCode, 0) << sealed.err;
    ASSERT_EQ(sealed.out.back(), '\n');
    // The first line end is also the last character, so the base64 is not wrapped.
    EXPECT_EQ(sealed.out.find('\n'), sealed.out.size() - 1) << "one line";
    // Without a file name unseal reads standard input, and it accepts the line end that seal
    // printed, so the two can be joined by a pipe.
    EXPECT_EQ(cli({"unseal", "--passphrase-file", "pass.txt"}, sealed.out).out, everyByteValue(300));

    // A passphrase file saved with CRLF line ends opens what one with LF sealed.
    text("crlf.txt", "correct horse battery staple\r\nsecond line ignored");
    // The sealed text gets a CRLF end here as well, so this run covers that on both of its input
    // files.
    text("sealed.txt", sealed.out.substr(0, sealed.out.size() - 1) + "\r\n");
    ChildResult opened = cli({"unseal", "sealed.txt", "--passphrase-file", "crlf.txt"});
    EXPECT_EQ(opened.exitCode, 0) << opened.err;
    EXPECT_EQ(opened.out, everyByteValue(300));

    // Two seals of one text differ; both open.
    ChildResult again = cli({"seal", "-", "--passphrase-file", "pass.txt"}, everyByteValue(300));
    EXPECT_NE(again.out, sealed.out);
    EXPECT_EQ(cli({"unseal", "--passphrase-file", "pass.txt"}, again.out).out, everyByteValue(300));
}

TEST_F(CliSealTest, HideCarriesWhatSealPrintedExactly) {
    // At the longest message sealed.txt has 994 bytes, one more than a carrier holds. Hide must
    // therefore drop the line end before it checks the length.
    text("note.bin", everyByteValue());
    ChildResult sealed = cli({"seal", "note.bin", "--passphrase-file", "pass.txt"});
    ASSERT_EQ(sealed.exitCode, 0) << sealed.err;
    text("sealed.txt", sealed.out);
    ChildResult hidden = cli({"hide", "sea.bmp", "sealed.txt"});
    ASSERT_EQ(hidden.exitCode, 0) << hidden.err;
    EXPECT_EQ(carried("seab.bmp") + "\n", sealed.out) << "not upper-cased, the line end left out";
    EXPECT_EQ(cli({"reveal", "seab.bmp", "--passphrase-file", "pass.txt"}).out, everyByteValue());

    // Only the exact form: anything else is an ordinary text, upper-cased as ever.
    for (const std::string& almost : {std::string("mls1:abc"), sealed.out.substr(0, 40) + "\n"}) {
        ASSERT_EQ(cli({"hide", "sea.bmp", "-", "--output", "o.bmp"}, almost).exitCode, 0);
        // The line end stays in the expected text: hide drops it only after a text in the exact
        // sealed form. So mls1:abc comes back as MLS1:ABC, and the shortened seal keeps its
        // newline.
        std::string upper = almost;
        for (char& c : upper) {
            // Only a to z move, by 32, which avoids the locale and the trouble toupper has with
            // negative char values.
            c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        }
        EXPECT_EQ(carried("o.bmp"), upper);
    }
}

TEST_F(CliSealTest, RefusalsSayWhyAndWriteNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string error;
    };
    // Only the first line counts as the passphrase, so this file has an empty one although text
    // follows.
    text("empty.txt", "\nsecond");
    text("long.txt", std::string(5000, 'p'));
    // One byte over the limit. Seal and hide must both refuse it with the same words.
    const std::string tooLong = everyByteValue(684);
    const Case cases[] = {
        {"seal too long",
         {"seal", "--passphrase-file", "pass.txt"},
         tooLong,
         "mirelith-cli: standard input: longer than 683 bytes, the most a sealed message holds\n"},
        {"hide too long",
         {"hide", "sea.bmp", "-", "--passphrase-file", "pass.txt"},
         tooLong,
         "mirelith-cli: standard input: longer than 683 bytes, the most a sealed message holds\n"},
        {"hide empty",
         {"hide", "sea.bmp", "-", "--passphrase-file", "pass.txt"},
         "",
         "mirelith-cli: Plaintext File Not Selected\n"},
        {"empty passphrase",
         {"seal", "--passphrase-file", "empty.txt"},
         "x",
         "mirelith-cli: empty.txt: the passphrase (the first line) is empty\n"},
        {"missing passphrase",
         {"seal", "--passphrase-file", "none.txt"},
         "x",
         "mirelith-cli: none.txt: No such file or directory\n"},
        {"long passphrase",
         {"seal", "--passphrase-file", "long.txt"},
         "x",
         "mirelith-cli: long.txt: the first line is longer than 4096 bytes\n"},
        {"unseal too long",
         {"unseal", "--passphrase-file", "pass.txt"},
         std::string(994, 'A'),
         "mirelith-cli: standard input: longer than 993 characters, so not a sealed message\n"},
        {"unseal malformed", {"unseal", "--passphrase-file", "pass.txt"}, "mls1:not*base64", kWrong},
        {"unseal plain", {"unseal", "--passphrase-file", "pass.txt"}, "hello", kWrong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult result = cli(c.args, c.input);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, c.error);
        EXPECT_EQ(result.out, "");
    }
    // This is the name hide picks when no output is given, so its absence covers the hide cases
    // above.
    EXPECT_FALSE(std::filesystem::exists(dir.path("seab.bmp")));
}

// What refuses a hide without the passphrase refuses it before the passphrase is read: given a
// passphrase file that is not there, the message is still the one a hide without a passphrase
// gives, and nothing is written.
TEST_F(CliSealTest, CheapRefusalsComeBeforeThePassphrase) {
    struct Case {
        const char* name;
        std::vector<std::string> args; // after "hide"
        // The superuser passes permission checks, so when the tests run as root the locked file
        // and folder refuse nothing unless the child gives up its privileges.
        bool asNobody;
        std::string error;
    };
    text("note.txt", "meet at the mill");
    text("text.bmp", "not a picture");
    std::filesystem::create_directory(dir.path("folder"));
    // Nobody holds the other end, so a plain blocking open would wait instead of failing. The
    // refusal has to come from looking at the file type.
    ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0644), 0);
    std::filesystem::copy_file(dir.path("sea.bmp"), dir.path("locked.bmp"));
    std::filesystem::create_directory(dir.path("shut"));
    // For the unprivileged runs: the folder open to all, some files and a folder shut to them.
    ::chmod(dir.root().c_str(), 0755);
    ::chmod(dir.path("locked.bmp").c_str(), 0);
    ::chmod(dir.path("shut").c_str(), 0555);
    const Case cases[] = {
        {"missing image", {"none.bmp", "note.txt"}, false, "none.bmp: No such file or directory"},
        {"image is a folder", {"folder", "note.txt"}, false, "folder: Is a directory"},
        {"image is a FIFO", {"fifo", "note.txt"}, false, "fifo: not a regular file"},
        {"image is not a BMP", {"text.bmp", "note.txt"}, false, "text.bmp: not a BMP file"},
        {"unreadable image", {"locked.bmp", "note.txt"}, true, "locked.bmp: Permission denied"},
        {"missing text", {"sea.bmp", "none.txt"}, false, "none.txt: No such file or directory"},
        {"text is a folder", {"sea.bmp", "folder"}, false, "folder: Is a directory"},
        {"missing output folder",
         {"sea.bmp", "note.txt", "--output", "gone/x.bmp"},
         false,
         "gone/x.bmp: No such file or directory"},
        {"output folder is a file",
         {"sea.bmp", "note.txt", "--output", "note.txt/x.bmp"},
         false,
         "note.txt/x.bmp: Not a directory"},
        {"output is a folder", {"sea.bmp", "note.txt", "--output", "folder"}, false, "folder: Is a directory"},
        {"output is a FIFO", {"sea.bmp", "note.txt", "--output", "fifo"}, false, "fifo: not a regular file"},
        {"unwritable output folder",
         {"sea.bmp", "note.txt", "--output", "shut/x.bmp"},
         true,
         "shut/x.bmp: Permission denied"},
    };
    // Taken after the last setup step and before the first run; a file created later by the test
    // itself would look like one the program wrote.
    const std::vector<std::string> before = dir.entries();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::ChildSetup setup = c.asNobody ? testing::asNobody() : testing::ChildSetup{};
        std::vector<std::string> args = {"hide"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // This run without a passphrase sets the message that the second run has to repeat.
        const ChildResult plain = testing::runProgram(MIRELITH_CLI, args, {}, dir.root(), setup);
        EXPECT_EQ(plain.exitCode, 1);
        EXPECT_EQ(plain.err, "mirelith-cli: " + c.error + "\n");
        // No unread.txt exists, so opening it would bring an error about that name in place of the
        // expected one.
        args.insert(args.end(), {"--passphrase-file", "unread.txt"});
        const ChildResult sealed = testing::runProgram(MIRELITH_CLI, args, {}, dir.root(), setup);
        EXPECT_EQ(sealed.exitCode, 1);
        EXPECT_EQ(sealed.err, plain.err) << "the passphrase file was read first";
        EXPECT_EQ(sealed.out, "");
    }
    EXPECT_EQ(dir.entries(), before) << "nothing written";
}

TEST_F(CliSealTest, TooLittleMemoryForTheKeyIsSaidAsSuch) {
#if MIRELITH_ASAN
    GTEST_SKIP() << "the address sanitizer's own mappings do not fit such limits";
#endif
    text("note.txt", "x");
    // Made without the memory limit, so unseal below has a genuine message that asks for the full
    // 256 MiB.
    ChildResult made = cli({"seal", "note.txt", "--passphrase-file", "pass.txt"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    text("sealed.txt", made.out);
    testing::ChildSetup small;
    // 160 MiB of address space lets the program start but cannot hold the 256 MiB of the
    // derivation.
    small.addressSpaceLimit = rlim_t{160} << 20;
    for (const char* command : {"seal", "unseal"}) {
        SCOPED_TRACE(command);
        // Command is a plain pointer; making one side a std::string compares the text and not the
        // addresses.
        const std::string input = command == std::string("seal") ? "note.txt" : "sealed.txt";
        ChildResult result =
            testing::runProgram(MIRELITH_CLI, {command, input, "--passphrase-file", "pass.txt"}, {}, dir.root(), small);
        EXPECT_EQ(result.exitCode, 1);
        // Unseal must not fall back to the wrong-passphrase message here, since the passphrase is
        // right and only memory is short.
        EXPECT_EQ(result.err, "mirelith-cli: no memory for the key derivation (3 passes over 256 MiB)\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(CliSealTest, PassphraseUsageErrorsExitWithTwo) {
    struct Case {
        std::vector<std::string> args;
        // A part of the message, looked up with find, because the usage text is printed along with
        // it.
        const char* why;
    };
    const Case cases[] = {
        {{"seal", "--passphrase=secret"}, "a passphrase is never taken from the command line"},
        {{"reveal", "sea.bmp", "--passphrase=secret"}, "a passphrase is never taken from the command line"},
        {{"seal"}, "seal needs --passphrase-file FILE or --passphrase"},
        {{"unseal", "a", "b", "--passphrase-file", "pass.txt"}, "unseal takes at most one TEXTFILE"},
        {{"hide", "sea.bmp", "-", "--key", "zebra", "--passphrase-file", "pass.txt"}, "a key does not go with"},
        {{"reveal", "sea.bmp", "--key-file", "pass.txt", "--passphrase"}, "a key does not go with"},
        {{"seal", "--key", "zebra", "--passphrase-file", "pass.txt"}, "seal takes no key"},
        {{"info", "sea.bmp", "--passphrase-file", "pass.txt"}, "info takes no passphrase"},
        {{"encrypt", "--key", "zebra", "--passphrase"}, "encrypt takes no passphrase"},
        {{"seal", "--passphrase", "--passphrase-file", "pass.txt"}, "give --passphrase or --passphrase-file"},
        {{"seal", "x.txt", "--passphrase-file="}, "--passphrase-file needs a file name"},
        {{"seal", "x.txt", "--passphrase-file", "pass.txt", "--passphrase-file", "x.txt"},
         "--passphrase-file given twice"},
        {{"seal", "--passphrase-file", "-"}, "standard input cannot give both the passphrase and the text"},
        {{"hide", "sea.bmp", "-", "--passphrase"}, "standard input cannot give both the passphrase and the text"},
        {{"seal", "x.txt", "--passphrase"}, "--passphrase asks on a terminal, and standard input is not one"},
        {{"hide", "sea.bmp", "x.txt", "--passphrase-file", "pass.txt", "--output", "pass.txt"},
         "must not be written over pass.txt"},
    };
    // Has to exist before the runs, so that the cases naming it fail for their options and not for
    // a missing file.
    text("x.txt", "words");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // The input keeps standard input from being a terminal, which the case of --passphrase
        // without a file depends on.
        ChildResult result = cli(c.args, "HI");
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(c.why), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("usage: mirelith-cli"), std::string::npos);
        EXPECT_EQ(result.out, "");
    }
    // The passphrase has 28 characters and a line end. The size shows that the last case, which
    // names pass.txt as its output, left it alone.
    EXPECT_EQ(testing::readBytes(dir.path("pass.txt")).size(), 29u);
}

} // namespace
} // namespace mirelith
