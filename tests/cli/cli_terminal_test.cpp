// --passphrase on a real terminal: a pseudo-terminal stands in for the user's, and a small
// job-control shell for the user's shell.
#include "carrier_fixtures.h"
#include "child_process.h"
#include "pseudo_terminal.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace mirelith {
namespace {

using testing::TempDir;

// A passphrase of characters base64 never has, so an echo of it cannot hide in the output.
constexpr const char* kPassphrase = "s3cr#t! p@ss";
constexpr const char* kNote = "under the third stone";

// The CLI as the job of a shell on a new terminal.
class OnTerminal : public testing::OnTerminal {
public:
    OnTerminal(const std::vector<std::string>& args, const std::string& workingDir,
               const std::function<void()>& inChild = {})
        : testing::OnTerminal(MIRELITH_CLI, args, workingDir, inChild) {}
};

class CliTerminalTest : public ::testing::Test {
protected:
    void SetUp() override { text("note.txt", kNote); }
    void text(const std::string& name, const std::string& content) {
        std::ofstream(dir.path(name), std::ios::binary) << content;
    }
    // What the sealed text that seal printed opens to with passphrase as a file's first line.
    std::string opened(const std::string& sealed, const std::string& passphrase) {
        text("sealed.txt", sealed);
        text("pass.txt", passphrase + "\n");
        const testing::ChildResult run = testing::runProgram(
            MIRELITH_CLI, {"unseal", "sealed.txt", "--passphrase-file", "pass.txt"}, {}, dir.root());
        return run.exitCode == 0 ? run.out : "not opened: " + run.err;
    }
    // A seal of note.txt that passphrase, typed at both prompts, opens.
    void sealTyped(OnTerminal& seal, const std::string& passphrase) {
        seal.showsUntil("Passphrase: ");
        EXPECT_FALSE(seal.echoes()) << "echo is off at the prompt";
        seal.type(passphrase + "\n");
        seal.showsUntil("Passphrase again: ");
        EXPECT_FALSE(seal.echoes());
        seal.type(passphrase + "\n");
        const std::string sealed = seal.wait();
        EXPECT_EQ(seal.exitCode(), 0) << seal.shown();
        EXPECT_EQ(opened(sealed, passphrase), kNote);
        EXPECT_TRUE(seal.asItWas()) << "the terminal is back as it was";
    }

    TempDir dir;
};

// "-" on a terminal is the terminal's passphrase too: asked for with echo off, never shown.
TEST_F(CliTerminalTest, APassphraseAskedOnTheTerminalIsNeverShownAndIsTheFilesFirstLine) {
    for (const std::vector<std::string>& option :
         {std::vector<std::string>{"--passphrase"}, std::vector<std::string>{"--passphrase-file", "-"}}) {
        SCOPED_TRACE(option.back());
        std::vector<std::string> args{"seal", "note.txt"};
        args.insert(args.end(), option.begin(), option.end());
        OnTerminal seal(args, dir.root());
        sealTyped(seal, kPassphrase);
        EXPECT_EQ(seal.shown().find(kPassphrase), std::string::npos) << "echoed: " << seal.shown();

        args = {"unseal", "sealed.txt"};
        args.insert(args.end(), option.begin(), option.end());
        OnTerminal unseal(args, dir.root());
        unseal.showsUntil("Passphrase: ");
        EXPECT_FALSE(unseal.echoes());
        unseal.type(std::string(kPassphrase) + "\n");
        EXPECT_EQ(unseal.wait(), kNote);
        EXPECT_EQ(unseal.exitCode(), 0) << unseal.shown();
        EXPECT_EQ(unseal.shown().find("Passphrase again"), std::string::npos) << "opening asks once";
        EXPECT_EQ(unseal.shown().find(kPassphrase), std::string::npos);
    }
}

TEST_F(CliTerminalTest, TwoDifferentAnswersSealNothing) {
    OnTerminal seal({"seal", "note.txt", "--passphrase"}, dir.root());
    seal.showsUntil("Passphrase: ");
    seal.type("one\n");
    seal.showsUntil("Passphrase again: ");
    seal.type("two\n");
    EXPECT_EQ(seal.wait(), "");
    EXPECT_EQ(seal.exitCode(), 1);
    seal.showsUntil("mirelith-cli: the two passphrases differ");
    EXPECT_TRUE(seal.asItWas());
}

// Standard error on a pipe whose reader has gone, as in `mirelith-cli ... 2>&1 | true`.
void stderrToAGonePipe() {
    int ends[2];
    if (::pipe(ends) != 0 || ::close(ends[0]) != 0 || ::dup2(ends[1], 2) != 2) {
        ::_exit(126);
    }
}

// Every signal that ends the program at the prompt leaves the terminal as it was, and the
// program ends as the signal means, so the shell sees the same status (141 for SIGPIPE).
TEST_F(CliTerminalTest, ASignalThatEndsThePromptLeavesTheTerminalAsItWas) {
    const struct {
        const char* what;
        int signal;
        std::string keys;        // typed instead of sending the signal
        bool promptGone = false; // the prompt itself raises the signal
    } cases[] = {
        {"Ctrl-C", SIGINT, "\x03"},   {"Ctrl-\\", SIGQUIT, "\x1c"}, {"the prompt to a closed pipe", SIGPIPE, "", true},
        {"SIGTERM", SIGTERM, ""},     {"SIGHUP", SIGHUP, ""},       {"SIGPIPE", SIGPIPE, ""},
        {"SIGALRM", SIGALRM, ""},     {"SIGUSR1", SIGUSR1, ""},     {"SIGUSR2", SIGUSR2, ""},
        {"SIGVTALRM", SIGVTALRM, ""}, {"SIGXCPU", SIGXCPU, ""},     {"a real-time signal", SIGRTMIN + 3, ""},
    };
    text("sealed.txt", "mls1:AAAA");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OnTerminal unseal({"unseal", "sealed.txt", "--passphrase"}, dir.root(),
                          c.promptGone ? stderrToAGonePipe : std::function<void()>());
        if (!c.promptGone) {
            unseal.showsUntil("Passphrase: ");
            EXPECT_FALSE(unseal.echoes());
            c.keys.empty() ? unseal.signal(c.signal) : unseal.type(c.keys);
        }
        EXPECT_EQ(unseal.wait(), "");
        EXPECT_EQ(unseal.endingSignal(), c.signal) << "ended as the signal meant";
        EXPECT_TRUE(unseal.asItWas());
    }
}

// Ctrl-Z gives the terminal back as it was; a kill then ends the job, though the program is in
// the background.
TEST_F(CliTerminalTest, AJobStoppedAtThePromptEndsWhenKilled) {
    for (int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        OnTerminal seal({"seal", "note.txt", "--passphrase"}, dir.root());
        seal.showsUntil("Passphrase: ");
        seal.type("\x1a");
        ASSERT_TRUE(seal.stopped());
        EXPECT_TRUE(seal.asItWas()) << "the shell gets the terminal as it was";
        seal.killJob(number);
        EXPECT_EQ(seal.wait(), "");
        EXPECT_EQ(seal.endingSignal(), number);
        EXPECT_TRUE(seal.asItWas());
    }
}

// Back in the foreground the prompt shows again and echo is off; what was typed before the
// stop is dropped, as the terminal drops it.
TEST_F(CliTerminalTest, AJobStoppedAtThePromptAsksAgainInTheForeground) {
    for (bool backgroundFirst : {false, true}) {
        SCOPED_TRACE(backgroundFirst ? "bg, then fg" : "fg");
        OnTerminal seal({"seal", "note.txt", "--passphrase"}, dir.root());
        seal.showsUntil("Passphrase: ");
        seal.type("typed before the stop");
        seal.type("\x1a");
        ASSERT_TRUE(seal.stopped());
        EXPECT_TRUE(seal.asItWas());
        if (backgroundFirst) {
            // It waits to read the terminal from the background, and stops for it.
            seal.background();
            ASSERT_TRUE(seal.stopped());
            EXPECT_TRUE(seal.asItWas()) << "the background leaves the terminal alone";
        }
        seal.foreground();
        sealTyped(seal, kPassphrase);
    }
}

// The line discipline holds 4095 bytes a line; the passphrase is read past it, so a typed one
// may be as long as a file's first line, and a longer one is refused with a message.
TEST_F(CliTerminalTest, ATypedPassphraseAsLongAsAFilesFirstLineSealsAndALongerOneIsRefused) {
    std::string longest(4096, ' ');
    for (std::size_t i = 0; i < longest.size(); ++i) {
        longest[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[i % 36];
    }
    OnTerminal seal({"seal", "note.txt", "--passphrase"}, dir.root());
    sealTyped(seal, longest);

    OnTerminal tooLong({"seal", "note.txt", "--passphrase"}, dir.root());
    tooLong.showsUntil("Passphrase: ");
    tooLong.type(longest + "x\n");
    EXPECT_EQ(tooLong.wait(), "");
    EXPECT_EQ(tooLong.exitCode(), 1);
    tooLong.showsUntil("mirelith-cli: the terminal: the passphrase is longer than 4096 bytes\r\n");
    EXPECT_EQ(tooLong.shown().find("Passphrase again"), std::string::npos) << tooLong.shown();
    EXPECT_TRUE(tooLong.asItWas());
}

// The terminal's editing keys do what they do on any line, though the program edits the line.
TEST_F(CliTerminalTest, TheTerminalsEditingKeysEditATypedPassphrase) {
    const struct {
        const char* what;
        std::string keys;
        std::string passphrase;
        bool utf8 = false;
    } cases[] = {
        {"erase", "abX\x7f", "ab"},
        {"kill", "junk\x15pass", "pass"},
        {"word erase", "one two\x17three", "one three"},
        {"literal next", "a\026\177b", "a\177b"},
        {"erase under IUTF8 takes a character", "p\xc3\xa9\x7fx", "px", true},
        {"erase without IUTF8 takes a byte", "p\xc3\xa9\x7fx", "p\xc3x"},
        {"end of file ends the line", "abc\x04", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        text("pass.txt", c.passphrase + "\n");
        const testing::ChildResult sealed =
            testing::runProgram(MIRELITH_CLI, {"seal", "note.txt", "--passphrase-file", "pass.txt"}, {}, dir.root());
        ASSERT_EQ(sealed.exitCode, 0) << sealed.err;
        text("sealed.txt", sealed.out);
        const auto utf8 = [] {
            termios mode{};
            ::tcgetattr(0, &mode);
            mode.c_iflag |= IUTF8;
            ::tcsetattr(0, TCSANOW, &mode);
        };
        OnTerminal unseal({"unseal", "sealed.txt", "--passphrase"}, dir.root(),
                          c.utf8 ? utf8 : std::function<void()>());
        unseal.showsUntil("Passphrase: ");
        unseal.type(c.keys + (c.keys.back() == '\x04' ? "" : "\n"));
        EXPECT_EQ(unseal.wait(), kNote) << unseal.shown();
    }
}

// A hide that would fail for its image or its output says so before it asks for a passphrase.
TEST_F(CliTerminalTest, HideRefusedForItsFilesAsksNothing) {
    text("note.txt", "x");
    testing::writeBmp24(dir.path("sea.bmp"), 20, 20, testing::noisyColours(20, 20));
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"hide", "none.bmp", "note.txt", "--passphrase"}, "none.bmp: No such file or directory"},
        {{"hide", "sea.bmp", "note.txt", "--passphrase", "--output", "gone/x.bmp"},
         "gone/x.bmp: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        OnTerminal hide(c.args, dir.root());
        hide.showsUntil("mirelith-cli: " + c.error + "\r\n");
        EXPECT_EQ(hide.wait(), "");
        EXPECT_EQ(hide.exitCode(), 1);
        EXPECT_EQ(hide.shown().find("Passphrase"), std::string::npos) << hide.shown();
    }
}

} // namespace
} // namespace mirelith
