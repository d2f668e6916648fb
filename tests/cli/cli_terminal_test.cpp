// --passphrase on a real terminal: a pseudo-terminal stands in for the user's.
#include "carrier_fixtures.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace mirelith {
namespace {

using testing::TempDir;

// A passphrase of characters base64 never has, so an echo of it cannot hide in the output.
constexpr const char* kPassphrase = "s3cr#t! p@ss";

// The CLI with standard input and error on a new terminal and standard output on a pipe.
class OnTerminal {
public:
    OnTerminal(const std::vector<std::string>& args, const std::string& workingDir) {
        if (::openpty(&master_, &terminal_, nullptr, nullptr, nullptr) != 0 || ::pipe(out_) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            ::ioctl(terminal_, TIOCSCTTY, 0);
            ::dup2(terminal_, 0);
            ::dup2(terminal_, 2);
            ::dup2(out_[1], 1);
            if (::chdir(workingDir.c_str()) != 0) {
                ::_exit(126);
            }
            std::vector<char*> argv{const_cast<char*>(MIRELITH_CLI)};
            for (const std::string& arg : args) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(MIRELITH_CLI, argv.data());
            ::_exit(126);
        }
        ::close(out_[1]);
        out_[1] = -1;
    }
    ~OnTerminal() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        for (int fd : {master_, terminal_, out_[0], out_[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    // What the terminal shows until wanted appears; fails after ten seconds instead of hanging.
    std::string showsUntil(const std::string& wanted) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (shown_.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{master_, POLLIN, 0};
            if (::poll(&ready, 1, 100) > 0) {
                char buffer[256];
                const ssize_t got = ::read(master_, buffer, sizeof buffer);
                if (got > 0) {
                    shown_.append(buffer, static_cast<std::size_t>(got));
                }
            }
        }
        EXPECT_NE(shown_.find(wanted), std::string::npos) << "shown so far: " << shown_;
        return shown_;
    }
    void type(const std::string& keys) { ASSERT_EQ(::write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }
    void signal(int number) { ::kill(pid_, number); }

    // Waits for the program; its standard output.
    std::string wait() {
        std::string out;
        char buffer[4096];
        ssize_t got = 0;
        while (out_[0] >= 0 && (got = ::read(out_[0], buffer, sizeof buffer)) > 0) {
            out.append(buffer, static_cast<std::size_t>(got));
        }
        ::waitpid(pid_, &status_, 0);
        waited_ = true;
        return out;
    }
    int exitCode() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    int endingSignal() const { return WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }
    bool echoes() const {
        termios mode{};
        EXPECT_EQ(::tcgetattr(terminal_, &mode), 0);
        return (mode.c_lflag & ECHO) != 0;
    }
    const std::string& shown() const { return shown_; }

private:
    int master_ = -1;
    int terminal_ = -1;
    int out_[2] = {-1, -1};
    pid_t pid_ = -1;
    int status_ = 0;
    bool waited_ = false;
    std::string shown_;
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
