// The I/O layer under every file the program touches: whole files come back byte for byte up to
// the caller's limit, errors name the file, and transfers go on through interrupting signals.
#include "base/bounded_read.h"
#include "base/file_descriptor.h"
#include "base/posix_io.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirelith::testing {
namespace {

std::vector<std::uint8_t> patterned(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 131 + i / 251);
    }
    return bytes;
}

struct WholeFileCase {
    const char* name;
    std::size_t size; // bytes in the file
    std::size_t limit;
    bool fits;
};

void PrintTo(const WholeFileCase& c, std::ostream* os) {
    *os << c.name;
}

class WholeFile : public ::testing::TestWithParam<WholeFileCase> {
protected:
    TempDir dir;
};

// Sizes around the reader's 64 KiB steps, where an off-by-one would drop or repeat bytes. The
// window reads a text file with readRegularFile, which also refuses a large one by its size
// first; the command line reads its inputs to the end of what it opened, a pipe or a file.
TEST_P(WholeFile, ComesBackByteForByteUpToTheLimit) {
    const WholeFileCase& c = GetParam();
    const std::string path = dir.path("text");
    const std::vector<std::uint8_t> bytes = patterned(c.size);
    writeBytes(path, bytes);
    const std::string tooLong = "more than " + std::to_string(c.limit) + " bytes";

    const Result<std::string> whole = readRegularFile(path, c.limit);
    Result<FileDescriptor> opened = openForReading(path);
    ASSERT_TRUE(opened) << opened.message();
    const Result<std::string> toEnd = readToEnd(opened->get(), c.limit);
    if (c.fits) {
        ASSERT_TRUE(whole) << whole.message();
        EXPECT_TRUE(whole.value() == std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(toEnd) << toEnd.message();
        EXPECT_TRUE(toEnd.value() == std::string(bytes.begin(), bytes.end()));
    } else {
        ASSERT_FALSE(whole);
        EXPECT_EQ(whole.message(), path + ": " + tooLong);
        EXPECT_EQ(whole.kind(), ErrorKind::Limit);
        ASSERT_FALSE(toEnd);
        EXPECT_EQ(toEnd.message(), tooLong);
        EXPECT_EQ(toEnd.kind(), ErrorKind::Limit);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, WholeFile,
                         ::testing::Values(WholeFileCase{"empty", 0, kAnySize, true},
                                           WholeFileCase{"one_step", 65536, kAnySize, true},
                                           WholeFileCase{"one_step_and_a_byte", 65537, kAnySize, true},
                                           WholeFileCase{"several_steps", 300001, kAnySize, true},
                                           WholeFileCase{"at_the_limit", 65537, 65537, true},
                                           WholeFileCase{"a_byte_past_the_limit", 65537, 65536, false},
                                           WholeFileCase{"far_past_the_limit", 300001, 10, false},
                                           WholeFileCase{"empty_with_no_room", 0, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WholeFileErrors, NameThePathAndTheSystemsReason) {
    TempDir dir;
    ::mkdir(dir.path("folder").c_str(), 0755);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir.path("missing"), "No such file or directory"},
        {dir.path("folder"), "Is a directory"},
        {dir.path("missing/inside"), "No such file or directory"},
    };
    for (const auto& c : cases) {
        const Result<std::string> read = readRegularFile(c.path, kAnySize);
        ASSERT_FALSE(read) << c.path;
        EXPECT_EQ(read.message(), c.path + ": " + c.reason);
        EXPECT_EQ(read.kind(), ErrorKind::Io);
    }
}

// Signals keep arriving at a thread blocked on a pipe, whose other end a second thread serves
// slowly. Installed without SA_RESTART, each one interrupts the blocked call.
class InterruptedTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        struct sigaction action {};
        action.sa_handler = [](int) { ++handled; };
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous_), 0);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        readEnd = FileDescriptor(ends[0]);
        writeEnd = FileDescriptor(ends[1]);
        handled = 0;
    }
    void TearDown() override { ::sigaction(SIGUSR1, &previous_, nullptr); }

    // Runs serve on a second thread after signalling this one for a while, and keeps signalling
    // while serve works in small steps.
    std::thread interrupting(std::function<void(const std::function<void()>& pause)> serve) {
        const pthread_t target = ::pthread_self();
        return std::thread([target, serve] {
            auto pause = [target] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                ::pthread_kill(target, SIGUSR1);
            };
            for (int i = 0; i < 10; ++i) {
                pause();
            }
            serve(pause);
        });
    }

    static inline std::atomic<int> handled{0};
    FileDescriptor readEnd;
    FileDescriptor writeEnd;

private:
    struct sigaction previous_ {};
};

TEST_F(InterruptedTransfer, AReadGoesOnToTheEnd) {
    const std::vector<std::uint8_t> sent = patterned(256 * 1024);
    // Room for all of it, so the writer finishes even when the read gives up.
    ASSERT_GE(::fcntl(writeEnd.get(), F_SETPIPE_SZ, 1 << 20), static_cast<int>(sent.size()));
    std::thread writer = interrupting([&](const std::function<void()>& pause) {
        for (std::size_t at = 0; at < sent.size(); at += 16 * 1024) {
            pause();
            ASSERT_EQ(::write(writeEnd.get(), sent.data() + at, 16 * 1024), 16 * 1024);
        }
        writeEnd.reset();
    });
    std::vector<std::uint8_t> received(sent.size() + 1);
    const Result<std::size_t> got = readFull(readEnd.get(), received);
    writer.join();
    ASSERT_TRUE(got) << got.message();
    ASSERT_EQ(got.value(), sent.size());
    received.resize(got.value());
    EXPECT_TRUE(received == sent);
    EXPECT_GT(handled.load(), 0);
}

TEST_F(InterruptedTransfer, AWriteGoesOnToTheEnd) {
    const std::vector<std::uint8_t> sent = patterned(1024 * 1024); // many times what a pipe holds
    std::vector<std::uint8_t> received;
    std::thread reader = interrupting([&](const std::function<void()>& pause) {
        std::uint8_t buffer[16 * 1024];
        for (;;) {
            pause();
            const ssize_t n = ::read(readEnd.get(), buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            received.insert(received.end(), buffer, buffer + n);
        }
    });
    const Status written = writeFull(writeEnd.get(), sent);
    writeEnd.reset();
    reader.join();
    ASSERT_TRUE(written) << written.message();
    EXPECT_TRUE(received == sent);
    EXPECT_GT(handled.load(), 0);
}

} // namespace
} // namespace mirelith::testing
