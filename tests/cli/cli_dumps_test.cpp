// A process that holds a passphrase, a key or a text being sealed leaves no core file and
// cannot be traced, whatever core size the user allows.
#include "carrier_fixtures.h"
#include "child_process.h"
#include "pseudo_terminal.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace mirelith {
namespace {

using testing::TempDir;

// Cores as large as they come. As root the job takes a group of its own, so that whose its
// files in /proc are shows whether it can be dumped: a process that cannot be dumped has them
// owned by root, user and group.
void dumpsAllowed() {
    rlimit core{RLIM_INFINITY, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_CORE, &core) != 0) {
        ::getrlimit(RLIMIT_CORE, &core);
        core.rlim_cur = core.rlim_max;
        ::setrlimit(RLIMIT_CORE, &core);
    }
    if (::getuid() == 0 && ::setgid(testing::kNobody) != 0) {
        ::_exit(126);
    }
}

// The soft core size limit of a process, as /proc shows it.
std::string coreLimitOf(pid_t pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    const std::string name = "Max core file size";
    for (std::string line; std::getline(limits, line);) {
        if (line.rfind(name, 0) == 0) {
            std::istringstream fields(line.substr(name.size()));
            std::string soft;
            fields >> soft;
            return soft;
        }
    }
    return "unknown";
}

// Whether the process runs the CLI, and the kernel would keep a core and another user's tracer
// from it. Before it starts the CLI it is a copy of the test, with the test's ids and limits.
bool sealedOff(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::string name;
    std::getline(std::ifstream(proc + "/comm"), name);
    struct stat about {};
    return name == "mirelith-cli" && ::stat((proc + "/status").c_str(), &about) == 0 && about.st_uid == 0 &&
           about.st_gid == 0 && coreLimitOf(pid) == "0";
}

// Polls until the process is sealed off, for a process that shows no sign of having got there.
bool becomesSealedOff(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!sealedOff(pid) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return sealedOff(pid);
}

TEST(CliDumpsTest, NothingThatHoldsASecretLeavesACoreFile) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        // The second prompt, where a passphrase is held; else the process waits on the FIFO.
        bool atSecondPrompt;
    } cases[] = {
        {"a passphrase, at \"Passphrase again:\"", {"seal", "note.txt", "--passphrase"}, true},
        {"a text to seal, being read", {"seal", "fifo", "--passphrase-file", "pass.txt"}, false},
        {"a key, being read", {"reveal", "seab.bmp", "--key-file", "fifo"}, false},
        {"a file to conceal, being read", {"conceal", "sea.bmp", "fifo", "--passphrase-file", "pass.txt"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::ofstream(dir.path("note.txt")) << "the plaintext being sealed";
        std::ofstream(dir.path("pass.txt")) << "correct horse\n";
        testing::writeBmp24(dir.path("sea.bmp"), 64, 64, testing::noisyColours(64, 64));
        ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0600), 0) << std::strerror(errno);
        testing::OnTerminal cli(MIRELITH_CLI, c.args, dir.root(), dumpsAllowed);
        if (c.atSecondPrompt) {
            cli.showsUntil("Passphrase: ");
            cli.type("correct horse\n");
            cli.showsUntil("Passphrase again: ");
        }
        EXPECT_TRUE(becomesSealedOff(cli.pid()))
            << "core size limit " << coreLimitOf(cli.pid()) << "; the /proc files are root's when not dumpable";
        c.atSecondPrompt ? cli.type("\x1c") : cli.signal(SIGQUIT);
        EXPECT_EQ(cli.wait(), "");
        EXPECT_EQ(cli.endingSignal(), SIGQUIT);
        EXPECT_FALSE(cli.dumpedCore());
        for (const std::string& name : dir.entries()) {
            EXPECT_NE(name.rfind("core", 0), 0u) << name;
        }
    }
}

} // namespace
} // namespace mirelith
