// What mirelith-cli reads: texts and keys no further than a command can use, keys as the
// window's key box takes them, and never an output over one of its inputs.
#include "carrier_fixtures.h"
#include "child_process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace mirelith {
namespace {

using testing::ChildResult;
using testing::ChildSetup;
using testing::TempDir;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true; // its shadow memory needs more address space than any limit here
#else
constexpr bool kSanitized = false;
#endif

// Runs mirelith-cli itself in a directory that is fresh for each test. File names in the arguments
// are relative to it, so a test first puts its files there through file(), and seab.bmp, the image
// hide writes when no --output is given, turns up there too.
class CliInputs : public ::testing::Test {
protected:
    void SetUp() override {
        original = testing::writeBmp24(dir.path("sea.bmp"), 60, 50, testing::noisyColours(60, 50, 9));
    }
    ChildResult cli(const std::vector<std::string>& args, const std::string& input = {}, const ChildSetup& setup = {}) {
        return testing::runProgram(MIRELITH_CLI, args, input, dir.root(), setup);
    }
    // Replaces the content of an existing file in place, so the loops over cases start each round
    // from the same bytes.
    void file(const std::string& name, const std::string& content) {
        std::ofstream(dir.path(name), std::ios::binary) << content;
    }
    std::string content(const std::string& name) const {
        const std::vector<std::uint8_t> bytes = testing::readBytes(dir.path(name));
        return std::string(bytes.begin(), bytes.end());
    }

    TempDir dir;
    // The bytes of sea.bmp as first written, compared later to show that a refused command left
    // the image alone.
    std::vector<std::uint8_t> original;
};

// An endless device or a huge file as the text or the key is refused after a few bytes, in a
// process that could not hold the whole of it.
TEST_F(CliInputs, EndlessAndHugeInputsAreRefusedAtTheirBound) {
    file("note.txt", "HELLO");
    file("key.txt", "zebra\n");
    file("huge.txt", "");
    // The file grows to 1 GiB of zero bytes, twice the limit set below. It holds no newline, so as
    // a key file it is one overlong first line, just as /dev/zero is.
    std::filesystem::resize_file(dir.path("huge.txt"), std::uintmax_t{1} << 30);
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"hide", "sea.bmp", "/dev/zero"}, "TEXT FILE TO LARGE"},
        {{"hide", "sea.bmp", "huge.txt"}, "TEXT FILE TO LARGE"},
        {{"hide", "sea.bmp", "note.txt", "--key-file", "/dev/zero"},
         "/dev/zero: the first line is longer than 4096 bytes"},
        {{"encrypt", "--key-file", "/dev/zero", "note.txt"}, "/dev/zero: the first line is longer than 4096 bytes"},
        {{"encrypt", "--key-file", "huge.txt", "note.txt"}, "huge.txt: the first line is longer than 4096 bytes"},
        {{"encrypt", "--key-file", "key.txt", "/dev/zero"},
         "/dev/zero: longer than 1 MiB, the most encrypt and decrypt take"},
        {{"decrypt", "--key", "zebra", "huge.txt"}, "huge.txt: longer than 1 MiB, the most encrypt and decrypt take"},
    };
    // With 512 MiB of address space the program cannot take in a whole input before judging its
    // size, so the expected message has to come from stopping at the bound. A sanitized build
    // checks the messages without this limit.
    ChildSetup setup;
    if (!kSanitized) {
        setup.addressSpaceLimit = rlim_t{512} << 20;
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ChildResult result = cli(c.args, {}, setup);
        EXPECT_EQ(result.exitCode, 1) << "signal " << result.signal;
        EXPECT_EQ(result.err, "mirelith-cli: " + c.error + "\n");
        EXPECT_EQ(result.out, "");
    }
    // No seab.bmp is among them: a hide refused for its text or its key leaves no image behind.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"huge.txt", "key.txt", "note.txt", "sea.bmp"}));
}

TEST_F(CliInputs, BoundsLetTheLongestInputsThrough) {
    const std::string longest(993, 'q');
    ChildResult hidden = cli({"hide", "sea.bmp", "-"}, longest);
    ASSERT_EQ(hidden.exitCode, 0) << hidden.err;
    EXPECT_EQ(cli({"reveal", "seab.bmp"}).out, std::string(993, 'Q'));

    // Exactly 1 MiB, the most encrypt takes. The key's letters open the cipher alphabet and the
    // unused letters follow in order, so the key b gives B, A, C, D and a becomes B.
    const std::string megabyte(std::size_t{1} << 20, 'a');
    ChildResult enciphered = cli({"encrypt", "--key", "b"}, megabyte);
    EXPECT_EQ(enciphered.exitCode, 0) << enciphered.err;
    EXPECT_EQ(enciphered.out, std::string(megabyte.size(), 'B'));

    // A first line of 4096 bytes is a key; what follows it is not read as one.
    file("long.key", std::string(4096, 'z') + "\n" + std::string(10000, 'y'));
    // The repeated z counts once, which makes the cipher alphabet Z, A, B and so on: abc becomes
    // ZAB. The file has 14097 bytes, so the bound of 4096 must apply to its first line alone.
    EXPECT_EQ(cli({"encrypt", "--key-file", "long.key"}, "abc").out, "ZAB");
}

// "-", a /dev/fd pipe from the shell's <(...) and /dev/stdin are all pipes.
TEST_F(CliInputs, PipesStillWork) {
    file("key.txt", "zebra\n");
    EXPECT_EQ(cli({"encrypt", "--key", "zebra", "/dev/stdin"}, "attack").out, "ZSSZBI");
    // Here the pipe carries the key and key.txt is the text. The newline ends the key, but in the
    // text it passes through unchanged.
    EXPECT_EQ(cli({"encrypt", "--key-file", "/dev/stdin", "key.txt"}, "zebra\n").out, "YAEPZ\n");
    const ChildResult hidden = cli({"hide", "sea.bmp", "/dev/stdin", "--key-file", "key.txt"}, "attack");
    ASSERT_EQ(hidden.exitCode, 0) << hidden.err;
    EXPECT_EQ(cli({"reveal", "seab.bmp", "--key-file", "/dev/stdin"}, "zebra").out, "attack");
}

TEST_F(CliInputs, AKeyFileWithoutAKeyIsRefused) {
    file("note.txt", "HELLO");
    // A key on the second line is not searched for, and a first line of only CR LF counts as
    // empty, so the CR is not taken for a key character.
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"key on the second line", "\nSECRET\n"},
        {"CR LF first", "\r\nSECRET\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        file("k.key", c.content);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"encrypt", "--key-file", "k.key", "note.txt"},
              std::vector<std::string>{"hide", "sea.bmp", "note.txt", "--key-file", "k.key"}}) {
            const ChildResult result = cli(args);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.err, "mirelith-cli: k.key: the key (the first line) is empty\n");
            EXPECT_EQ(result.out, "");
        }
    }
    // A hide without a usable key must leave no image at all, rather than one that carries the
    // text unenciphered.
    EXPECT_FALSE(std::filesystem::exists(dir.path("seab.bmp")));
}

// The window's key box holds Windows-1252: a key typed there as "é" is the byte E9, and so is
// "é" given to mirelith-cli in UTF-8, on the command line or in a key file.
TEST_F(CliInputs, KeysAreTurnedFromUtf8IntoWindows1252) {
    file("e.key", "\xc3\xa9\n");
    // A lone E9 is é in Latin-1 but no complete UTF-8 sequence, so this file is refused at byte 1
    // instead of being taken as a Windows-1252 key.
    file("latin1.key", "\xe9\n");
    const struct {
        std::vector<std::string> args;
        std::string out;
        std::string error;
    } cases[] = {
        {{"encrypt", "--key", "\xc3\xa9"},
         "\xe9"
         "AB",
         ""},
        {{"encrypt", "--key-file", "e.key"},
         "\xe9"
         "AB",
         ""},
        {{"encrypt", "--key=\xe2\x82\xac\xc5\xb8"},
         "\x80\x9f"
         "A",
         ""},
        {{"encrypt", "--key", "\xe4\xb8\xad"}, "", "--key: \"\xe4\xb8\xad\" (U+4E2D) is not in Windows-1252"},
        {{"encrypt", "--key", "a\xc4\x81"}, "", "--key: \"\xc4\x81\" (U+0101) is not in Windows-1252"},
        {{"encrypt", "--key-file", "latin1.key"}, "", "latin1.key: not UTF-8 text (byte 1)"},
    };
    // An empty error marks a case that succeeds. The key é puts byte E9 ahead of A and B, so abc
    // becomes E9, A, B; the two-character key becomes bytes 80 and 9F, which leaves A for c.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ChildResult result = cli(c.args, "abc");
        EXPECT_EQ(result.exitCode, c.error.empty() ? 0 : 1);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.error.empty() ? "" : "mirelith-cli: " + c.error + "\n");
    }

    const ChildResult hidden = cli({"hide", "sea.bmp", "-", "--key-file", "e.key"}, "attack");
    ASSERT_EQ(hidden.exitCode, 0) << hidden.err;
    // The literal is split because a hex escape takes in every hex digit after it, and B is one.
    // Each a becomes byte E9, t becomes S, c becomes B and k becomes J.
    EXPECT_EQ(cli({"reveal", "seab.bmp"}).out, "\xe9SS\xe9"
                                               "BJ");
    EXPECT_EQ(cli({"reveal", "seab.bmp", "--key", "\xc3\xa9"}).out, "\xe9tt\xe9"
                                                                    "ck")
        << "letters enciphered to the key's non-letter do not come back";
}

// Inputs and output are compared as files and not as spelt paths, and the message names the input
// even if the output was given under another name. The exit code is 2, where the refused inputs in
// the tests above give 1.
TEST_F(CliInputs, TheOutputIsNoneOfTheInputs) {
    std::filesystem::create_directory(dir.path("sub"));
    const struct {
        const char* name;
        std::vector<std::string> args; // after "hide sea.bmp"
        std::string input;             // as the message names it
    } cases[] = {
        {"the text", {"note.txt", "--output", "note.txt"}, "note.txt"},
        {"the text, spelt otherwise", {"note.txt", "--output", "sub/../note.txt"}, "note.txt"},
        {"the key file", {"note.txt", "--key-file", "key.txt", "--output", "key.txt"}, "key.txt"},
        {"a hard link to the text", {"note.txt", "--output", "hard.txt"}, "note.txt"},
        {"a symbolic link to the key file", {"note.txt", "--key-file", "key.txt", "--output", "sym.txt"}, "key.txt"},
        {"the image through a link", {"note.txt", "--output", "sea-link.bmp"}, "sea.bmp"},
        {"standard input", {"-", "--output", "note.txt"}, "standard input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set up anew for each case, so that an input overwritten in one cannot spoil the next.
        // The links are removed first because creating one over an existing name throws.
        file("note.txt", "HELLO");
        file("key.txt", "zebra\n");
        std::filesystem::remove(dir.path("hard.txt"));
        std::filesystem::create_hard_link(dir.path("note.txt"), dir.path("hard.txt"));
        std::filesystem::remove(dir.path("sym.txt"));
        std::filesystem::create_symlink("key.txt", dir.path("sym.txt"));
        std::filesystem::remove(dir.path("sea-link.bmp"));
        std::filesystem::create_symlink("sea.bmp", dir.path("sea-link.bmp"));
        // The last case does not use these. It goes through a shell that gets the program as $0
        // and its arguments as $@; exec puts the program in the shell's place, so the exit code is
        // the program's own and its descriptor 0 is note.txt.
        std::vector<std::string> args = {"hide", "sea.bmp"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Standard input is note.txt itself for the last case.
        const ChildResult result = c.input == "standard input"
                                       ? testing::runProgram("/bin/sh",
                                                             {"-c", "exec \"$0\" \"$@\" < note.txt", MIRELITH_CLI,
                                                              "hide", "sea.bmp", "-", "--output", "note.txt"},
                                                             {}, dir.root())
                                       : cli(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
                  "mirelith-cli: the cipher image must not be written over " + c.input);
        EXPECT_EQ(content("note.txt"), "HELLO");
        EXPECT_EQ(content("key.txt"), "zebra\n");
        EXPECT_EQ(testing::readBytes(dir.path("sea.bmp")), original);
    }
}

} // namespace
} // namespace mirelith
