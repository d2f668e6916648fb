// --passphrase on a real terminal: a pseudo-terminal stands in for the user's, and a small
// job-control shell for the user's shell.
#include "carrier_fixtures.h"
#include "pseudo_terminal.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

namespace mirelith {
namespace {

using testing::TempDir;

// A passphrase of characters base64 never has, so an echo of it cannot hide in the output.
constexpr const char* kPassphrase = "s3cr#t! p@ss";

// The CLI as the job of a shell on a new terminal.
class OnTerminal : public testing::OnTerminal {
public:
    OnTerminal(const std::vector<std::string>& args, const std::string& workingDir)
        : testing::OnTerminal(MIRELITH_CLI, args, workingDir) {}
};

class CliTerminalTest : public ::testing::Test {
protected:
    void text(const std::string& name, const std::string& content) {
        std::ofstream(dir.path(name), std::ios::binary) << content;
    }
    TempDir dir;
};

TEST_F(CliTerminalTest, SealAsksTwiceWithoutEchoAndUnsealOpensWithTheSamePassphrase) {
    text("note.txt", "under the third stone");
    OnTerminal seal({"seal", "note.txt", "--passphrase"}, dir.root());
    seal.showsUntil("Passphrase: ");
    seal.type(std::string(kPassphrase) + "\n");
    seal.showsUntil("Passphrase again: ");
    seal.type(std::string(kPassphrase) + "\n");
    const std::string sealed = seal.wait();
    EXPECT_EQ(seal.exitCode(), 0) << seal.shown();
    EXPECT_EQ(sealed.rfind("mls1:", 0), 0u) << sealed;
    EXPECT_EQ(seal.shown().find(kPassphrase), std::string::npos) << "echoed: " << seal.shown();
    EXPECT_TRUE(seal.echoes()) << "echo is back on";

    // The typed passphrase is the file's first line, byte for byte.
    text("sealed.txt", sealed);
    text("pass.txt", std::string(kPassphrase) + "\n");
    OnTerminal unseal({"unseal", "sealed.txt", "--passphrase"}, dir.root());
    unseal.showsUntil("Passphrase: ");
    unseal.type(std::string(kPassphrase) + "\n");
    EXPECT_EQ(unseal.wait(), "under the third stone");
    EXPECT_EQ(unseal.exitCode(), 0) << unseal.shown();
    EXPECT_EQ(unseal.shown().find("Passphrase again"), std::string::npos) << "opening asks once";
    EXPECT_EQ(unseal.shown().find(kPassphrase), std::string::npos);
}

TEST_F(CliTerminalTest, TwoDifferentAnswersSealNothing) {
    text("note.txt", "x");
    OnTerminal seal({"seal", "note.txt", "--passphrase"}, dir.root());
    seal.showsUntil("Passphrase: ");
    seal.type("one\n");
    seal.showsUntil("Passphrase again: ");
    seal.type("two\n");
    EXPECT_EQ(seal.wait(), "");
    EXPECT_EQ(seal.exitCode(), 1);
    seal.showsUntil("mirelith-cli: the two passphrases differ");
    EXPECT_TRUE(seal.echoes());
}

TEST_F(CliTerminalTest, EchoComesBackWhenASignalEndsThePrompt) {
    text("note.txt", "x");
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(number);
        OnTerminal seal({"seal", "note.txt", "--passphrase"}, dir.root());
        seal.showsUntil("Passphrase: ");
        EXPECT_FALSE(seal.echoes()) << "echo is off at the prompt";
        seal.signal(number);
        EXPECT_EQ(seal.wait(), "");
        EXPECT_EQ(seal.endingSignal(), number) << "ended as the signal meant";
        EXPECT_TRUE(seal.echoes());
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
