// Reads with a bound: a pipe, a device or a huge file gives up no more than the caller takes,
// and the window's loader refuses what is not a small regular file before reading it.
#include "base/bounded_read.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <span>
#include <string>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace mirelith::testing {
namespace {

// A pipe holding content, its reading end non-blocking: a reader that asks for more than is
// there gets EAGAIN instead of waiting, so waiting shows up as an error.
class FilledPipe {
public:
    explicit FilledPipe(const std::string& content) {
        if (::pipe2(ends_, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        ::fcntl(ends_[0], F_SETFL, O_NONBLOCK);
        if (::write(ends_[1], content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
            throw std::runtime_error("pipe write failed");
        }
    }
    ~FilledPipe() {
        ::close(ends_[0]);
        ::close(ends_[1]);
    }
    int reader() const { return ends_[0]; }
    int left() const {
        int bytes = 0;
        ::ioctl(ends_[0], FIONREAD, &bytes);
        return bytes;
    }

private:
    int ends_[2];
};

TEST(FirstLine, StopsAtTheLineFeedWithoutWaitingForMore) {
    const struct {
        const char* name;
        std::string content;
        std::string line;
    } cases[] = {
        {"line and more", "zebra\nsecond line", "zebra"},
        {"CR LF kept for the caller", "zebra\r\nrest", "zebra\r"},
        {"empty first line", "\nzebra", ""},
        {"exactly the bound", std::string(8, 'k') + "\n", std::string(8, 'k')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FilledPipe pipe(c.content);
        const Result<std::string> line = readFirstLine(pipe.reader(), 8);
        ASSERT_TRUE(line) << line.message();
        EXPECT_EQ(line.value(), c.line);
    }
}

TEST(FirstLine, EndsWithTheFileOrRefusesALongerLine) {
    TempDir dir;
    for (const auto& [content, fits] : {std::pair<std::string, bool>{"", true},
                                        {"12345678", true},
                                        {"123456789", false},
                                        {std::string(100000, 'z'), false}}) {
        SCOPED_TRACE(content.size());
        writeBytes(dir.path("key"), std::vector<std::uint8_t>(content.begin(), content.end()));
        const FileDescriptor fd(::open(dir.path("key").c_str(), O_RDONLY));
        const Result<std::string> line = readFirstLine(fd.get(), 8);
        if (fits) {
            ASSERT_TRUE(line) << line.message();
            EXPECT_EQ(line.value(), content);
        } else {
            ASSERT_FALSE(line);
            EXPECT_EQ(line.message(), "the first line is longer than 8 bytes");
            EXPECT_EQ(line.kind(), ErrorKind::Limit);
            EXPECT_EQ(::lseek(fd.get(), 0, SEEK_CUR), 9) << "no more than the bound and one byte read";
        }
    }
}

// The passphrase's locked buffer is the only place its line may be read to: nothing is written
// past the bytes given, whether the line ends in them or not.
TEST(FirstLine, IntoTheGivenBytesAndNoFurther) {
    for (const auto& [content, length] :
         {std::pair<std::string, std::size_t>{"1234\nrest of it", 4}, {"12345678\n", 8}, {"123456789abcdef", 0}}) {
        SCOPED_TRACE(content);
        FilledPipe pipe(content);
        std::array<std::uint8_t, 16> bytes{};
        bytes.fill('#');
        const Result<std::size_t> got = readFirstLineInto(pipe.reader(), std::span(bytes).first(9));
        if (length > 0) {
            ASSERT_TRUE(got) << got.message();
            EXPECT_EQ(got.value(), length);
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)),
                      content.substr(0, length));
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.message(), "the first line is longer than 8 bytes");
            EXPECT_EQ(got.kind(), ErrorKind::Limit);
        }
        EXPECT_EQ(std::string(bytes.begin() + 9, bytes.end()), std::string(7, '#'));
    }
}

TEST(AtMost, LeavesTheRestUnread) {
    FilledPipe pipe("0123456789");
    const Result<std::string> first = readAtMost(pipe.reader(), 4);
    ASSERT_TRUE(first) << first.message();
    EXPECT_EQ(first.value(), "0123");
    EXPECT_EQ(pipe.left(), 6);

    TempDir dir;
    writeBytes(dir.path("short"), {'a', 'b'});
    const FileDescriptor fd(::open(dir.path("short").c_str(), O_RDONLY));
    const Result<std::string> all = readAtMost(fd.get(), 994);
    ASSERT_TRUE(all) << all.message();
    EXPECT_EQ(all.value(), "ab");
}

TEST(RegularFile, OnlySmallRegularFilesAreRead) {
    TempDir dir;
    writeBytes(dir.path("small.txt"), {'h', 'i'});
    writeBytes(dir.path("bound.txt"), std::vector<std::uint8_t>(1024, 'x'));
    writeBytes(dir.path("huge.txt"), {});
    std::filesystem::resize_file(dir.path("huge.txt"), std::uintmax_t{1} << 40);
    ::mkfifo(dir.path("fifo").c_str(), 0600);
    std::filesystem::create_directory(dir.path("folder"));
    // A socket's name cannot be opened at all: ENXIO, whose text would not say why.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    dir.path("socket").copy(address.sun_path, sizeof address.sun_path - 1);
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(socketFd); // the name stays behind
    const struct {
        std::string path;
        std::string bytes; // or the reason
        bool read;
        ErrorKind kind = ErrorKind::Io;
    } cases[] = {
        {dir.path("small.txt"), "hi", true},
        {dir.path("bound.txt"), std::string(1024, 'x'), true},
        {dir.path("huge.txt"), "more than 1024 bytes", false, ErrorKind::Limit},
        {dir.path("fifo"), "not a regular file", false}, // would wait for a writer
        {"/dev/zero", "not a regular file", false},
        {dir.path("socket"), "not a regular file", false},
        {dir.path("folder"), "Is a directory", false},
        {dir.path("missing"), "No such file or directory", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Result<std::string> got = readRegularFile(c.path, 1024);
        if (c.read) {
            ASSERT_TRUE(got) << got.message();
            EXPECT_EQ(got.value(), c.bytes);
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.message(), c.path + ": " + c.bytes);
            EXPECT_EQ(got.kind(), c.kind);
        }
    }
}

} // namespace
} // namespace mirelith::testing
