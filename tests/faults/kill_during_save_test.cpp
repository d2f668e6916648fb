// mirelith-cli killed with SIGKILL at random moments while it writes a large cipher image: the
// path always holds the earlier file or the whole new one, byte for byte. A kill cannot clean up,
// so a hidden temporary beside the path is the only thing it may leave, and the next save removes
// it: there is never more than one. On a FUSE mount (bindfs) every temporary has a name from the
// start, so most kills leave one there.
#include "carrier_fixtures.h"
#include "child_process.h"
#include "scratch_mount.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ostream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mirelith::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The file's bytes by plain reads: the stream helper is too slow for 200 reads of 36 MB.
std::vector<std::uint8_t> contentsOf(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return bytes;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
    }
    ::close(fd);
    return bytes;
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

struct KillSetting {
    const char* name;
    Place place;
    int runs;
    std::int32_t width, height;
};

void PrintTo(const KillSetting& s, std::ostream* os) {
    *os << s.name;
}

const KillSetting kKillSettings[] = {
    {"local", Place::Local, 200, 4000, 3000}, // 36 MB
    {"fuse", Place::Fuse, 40, 2000, 1500},    // 9 MB, as FUSE writes are slower
};

class KilledHide : public ::testing::TestWithParam<KillSetting> {};

TEST_P(KilledHide, PathHoldsTheEarlierFileOrTheWholeNewOne) {
    const KillSetting& setting = GetParam();
    SaveFolder dir(setting.place);
    if (!dir.ready()) {
        GTEST_SKIP() << dir.whyNot();
    }
    writeBmp24(dir.path("big.bmp"), setting.width, setting.height, noisyColours(setting.width, setting.height, 11));
    writeBytes(dir.path("a.txt"), {'f', 'i', 'r', 's', 't'});
    writeBytes(dir.path("b.txt"), {'s', 'e', 'c', 'o', 'n', 'd'});
    const std::string target = dir.path("bigb.bmp");
    const std::vector<std::string> inputs = {"a.txt", "b.txt", "big.bmp", "bigb.bmp"};
    const std::regex temporary(R"(\.bigb\.bmp\.mirelith-[A-Za-z0-9]{6})");
    // The names beside the inputs, each checked to be a temporary of the target.
    const auto temporaries = [&](int run) {
        std::vector<std::string> found;
        for (const std::string& name : dir.entries()) {
            if (std::find(inputs.begin(), inputs.end(), name) == inputs.end()) {
                EXPECT_TRUE(std::regex_match(name, temporary)) << "run " << run << " left " << name;
                found.push_back(name);
            }
        }
        return found;
    };

    // The two cipher images, and how long an unkilled run takes.
    std::vector<std::uint8_t> images[2];
    Clock::duration longest{};
    for (int i = 0; i < 2; ++i) {
        const Clock::time_point start = Clock::now();
        const int status =
            waitFor(startProgram(MIRELITH_CLI, {"hide", "big.bmp", i == 0 ? "a.txt" : "b.txt"}, dir.root()));
        longest = std::max(longest, Clock::now() - start);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        images[i] = contentsOf(target);
    }
    ASSERT_FALSE(images[0] == images[1]);
    int current = 1; // which image the path holds

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    const auto longestUs = std::chrono::duration_cast<std::chrono::microseconds>(longest).count();
    std::uniform_int_distribution<long long> delayUs(0, longestUs);
    int killedEarly = 0, newAfterKill = 0, leftovers = 0;

    for (int run = 0; run < setting.runs; ++run) {
        const int next = 1 - current;
        const pid_t pid = startProgram(MIRELITH_CLI, {"hide", "big.bmp", next == 0 ? "a.txt" : "b.txt"}, dir.root());
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(pid, SIGKILL);
        const int status = waitFor(pid);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (!killed) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << run << " status " << status;
        }

        const std::vector<std::uint8_t> now = contentsOf(target);
        if (now == images[next]) {
            current = next;
            newAfterKill += killed ? 1 : 0;
        } else {
            ASSERT_TRUE(now == images[current]) << "run " << run << " left a file of " << now.size()
                                                << " bytes that is neither image (seed " << seed << ")";
            ASSERT_TRUE(killed) << "run " << run << " exited 0 without writing the new image";
        }
        killedEarly += killed ? 1 : 0;

        // Each save removes what the kill before it left.
        const std::size_t left = temporaries(run).size();
        ASSERT_LE(left, killed ? 1u : 0u) << "run " << run << " (seed " << seed << ")";
        leftovers += static_cast<int>(left);
    }
    std::printf("%s: %d runs, unkilled run %lld us: %d killed before exiting (%d of them after the new image was "
                "in place), %d finished; %d runs ended with a temporary beside the path (seed %u)\n",
                setting.name, setting.runs, static_cast<long long>(longestUs), killedEarly, newAfterKill,
                setting.runs - killedEarly, leftovers, seed);
    RecordProperty("killed_before_exit", killedEarly);
    RecordProperty("temporaries_left", leftovers);
    EXPECT_GT(killedEarly, 0) << "no kill landed while the tool ran";

    const int status = waitFor(startProgram(MIRELITH_CLI, {"hide", "big.bmp", "a.txt"}, dir.root()));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(contentsOf(target) == images[0]);
    EXPECT_EQ(temporaries(setting.runs), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Places, KilledHide, ::testing::ValuesIn(kKillSettings),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirelith::testing
