// Reading BMP files from disk: errors name the path, long reads let the window answer, and a file
// that shrinks meanwhile is decoded from what is left.
#include "bitmap_pixels.h"
#include "bmp/bmp_reader.h"
#include "bmp_builder.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace mirelith::testing {
namespace {

// The column goes into red and the row into blue, so a pixel read from the wrong place shows up as
// a different colour.
ColorRef stripes(std::int32_t x, std::int32_t y) {
    return makeRgb(static_cast<unsigned>(x), 0, static_cast<unsigned>(y));
}

// About 9.3 MiB: more than one read chunk.
std::vector<std::uint8_t> largeFile() {
    return makeBmp24(1800, 1800, stripes);
}

// Compares the file bytes the picture holds with those written, padding included. The pixel at (4,
// 2) is in the far corner from the origin, so a wrong row stride or row order would show there.
TEST(LoadBmp, ReadsTheFileAndNamesItsDepth) {
    TempDir dir;
    const std::vector<std::uint8_t> bytes = makeBmp24(5, 3, stripes, true);
    writeBytes(dir.path("a.bmp"), bytes);
    const Result<Bitmap> loaded = loadBmpFile(dir.path("a.bmp"));
    ASSERT_TRUE(loaded) << loaded.message();
    EXPECT_EQ(loaded->info(), (BitmapInfo{5, 3, 24}));
    EXPECT_EQ(heldFileBytes(loaded.value()), bytes);
    EXPECT_EQ(loaded->pixel(4, 2), stripes(4, 2));
}

// One path that can't be loaded, the reason expected after its name, and the kind of error that
// callers see.
struct OpenFailure {
    const char* name;
    const char* reason;
    ErrorKind kind;
    std::function<std::string(const TempDir& dir)> prepare; // makes the path to load
    bool rootPasses = false;                                // root reads files whatever their mode
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const OpenFailure& c, std::ostream* os) {
    *os << c.name;
}

class UnreadablePath : public ::testing::TestWithParam<OpenFailure> {};

// The skip comes before anything is created. The message must start with the path exactly as it
// was passed in. The kind is checked apart from the text: Io when the path can't be opened or
// isn't a regular file, Format when its content isn't a BMP, and Limit when the header asks for
// too much.
TEST_P(UnreadablePath, FailsWithAMessageNamingIt) {
    const OpenFailure& c = GetParam();
    if (c.rootPasses && ::geteuid() == 0) {
        GTEST_SKIP() << "running as root, which ignores file permissions";
    }
    TempDir dir;
    const std::string path = c.prepare(dir);
    ::alarm(10); // a load that waits on the path ends the test instead of hanging it
    const Result<Bitmap> loaded = loadBmpFile(path);
    ::alarm(0);
    ASSERT_FALSE(loaded) << "loaded";
    EXPECT_EQ(loaded.message(), path + ": " + c.reason);
    EXPECT_EQ(loaded.kind(), c.kind);
}

// Returns the path in the form that the prepare functions need.
std::string fileHolding(const TempDir& dir, const std::vector<std::uint8_t>& bytes) {
    writeBytes(dir.path("picture.bmp"), bytes);
    return dir.path("picture.bmp");
}

// The reasons for missing, folder and no_read_permission are the system's own error texts. The
// other Io cases share one text of the loader, because a device, FIFO or socket is refused for
// what it is, whatever opening it would do.
const OpenFailure kOpenFailures[] = {
    {"missing", "No such file or directory", ErrorKind::Io, [](const TempDir& dir) { return dir.path("picture.bmp"); }},
    {"folder", "Is a directory", ErrorKind::Io,
     [](const TempDir& dir) {
         ::mkdir(dir.path("pictures").c_str(), 0755);
         return dir.path("pictures");
     }},
    {"device", "not a regular file", ErrorKind::Io, [](const TempDir&) { return std::string("/dev/null"); }},
    // Opening a FIFO for reading waits for a writer; nothing will ever write this one.
    {"fifo", "not a regular file", ErrorKind::Io,
     [](const TempDir& dir) {
         ::mkfifo(dir.path("fifo.bmp").c_str(), 0644);
         return dir.path("fifo.bmp");
     }},
    {"socket", "not a regular file", ErrorKind::Io,
     [](const TempDir& dir) {
         const std::string path = dir.path("socket.bmp");
         // Zeroed first because string::copy writes no terminator. Copying at most one byte less
         // than the array holds keeps a zero at the end.
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         path.copy(address.sun_path, sizeof address.sun_path - 1);
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
         ::close(fd); // the name stays behind
         return path;
     }},
    {"no_read_permission", "Permission denied", ErrorKind::Io,
     [](const TempDir& dir) {
         // The file is a valid picture, so the mode set next is the one thing that can make the
         // load fail. Mode 0200 lets the owner write but not read.
         const std::string path = fileHolding(dir, makeBmp24(1, 1, stripes));
         ::chmod(path.c_str(), 0200);
         return path;
     },
     true},
    {"not_a_bmp", "not a BMP file", ErrorKind::Format,
     [](const TempDir& dir) {
         // Five bytes are far too short for a header, yet the expected error is about the
         // signature, so that is looked at before the length. The empty file gets the same answer.
         return fileHolding(dir, {'G', 'I', 'F', '8', '9'});
     }},
    {"empty", "not a BMP file", ErrorKind::Format, [](const TempDir& dir) { return fileHolding(dir, {}); }},
    {"too_many_pixels", "width 70000 x height 70000 is too large", ErrorKind::Limit,
     [](const TempDir& dir) {
         // 70000 * 70000 is 4.9 billion pixels. The file itself is tiny, so the limit applies to
         // what the header claims and not to the bytes on disk.
         BmpFields f;
         f.width = 70000;
         f.height = 70000;
         return fileHolding(dir, buildBmp(f));
     }},
};

INSTANTIATE_TEST_SUITE_P(Causes, UnreadablePath, ::testing::ValuesIn(kOpenFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks for at least one call rather than an exact number, so the chunk size can change without
// breaking the test. The bytes are compared as well, since a chunk lost or repeated around a pump
// would leave the load successful but wrong.
TEST(LoadBmp, PumpRunsBetweenChunks) {
    TempDir dir;
    const std::vector<std::uint8_t> bytes = largeFile();
    writeBytes(dir.path("large.bmp"), bytes);
    int pumps = 0;
    const Result<Bitmap> loaded = loadBmpFile(dir.path("large.bmp"), [&] {
        ++pumps;
        return true;
    });
    ASSERT_TRUE(loaded) << loaded.message();
    EXPECT_GE(pumps, 1);
    EXPECT_EQ(heldFileBytes(loaded.value()), bytes);
}

// Cancelling is reported as a failure with the path in front, and no partly read picture comes
// back.
TEST(LoadBmp, PumpReturningFalseCancels) {
    TempDir dir;
    writeBytes(dir.path("large.bmp"), largeFile());
    const Result<Bitmap> loaded = loadBmpFile(dir.path("large.bmp"), [] { return false; });
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.message(), dir.path("large.bmp") + ": cancelled");
}

// The pump runs after the first chunk, so cutting the file there makes the next read come short.
TEST(LoadBmp, FileThatShrinksWhileReadIsDecodedFromWhatIsLeft) {
    // The file drops from 9,720,054 bytes to 5,242,880, so the header promises more rows than are
    // left. The pump returns whether truncate worked: if it didn't, the load ends as cancelled and
    // the message check fails. Later calls cut to the same size and change nothing.
    TempDir dir;
    const std::string path = dir.path("large.bmp");
    writeBytes(path, largeFile());
    const Result<Bitmap> loaded = loadBmpFile(path, [&] { return ::truncate(path.c_str(), 5 << 20) == 0; });
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.message(), path + ": pixel data is truncated");
}

// Growing to 64 MiB adds zeros at the end. The held bytes must equal the original ones, so the
// length is settled when the file is opened and reading doesn't go on until the end of the file.
TEST(LoadBmp, FileThatGrowsWhileReadIsDecodedAsItWasOpened) {
    TempDir dir;
    const std::string path = dir.path("large.bmp");
    const std::vector<std::uint8_t> bytes = largeFile();
    writeBytes(path, bytes);
    const Result<Bitmap> loaded = loadBmpFile(path, [&] { return ::truncate(path.c_str(), 64 << 20) == 0; });
    ASSERT_TRUE(loaded) << loaded.message();
    EXPECT_EQ(heldFileBytes(loaded.value()), bytes);
}

} // namespace
} // namespace mirelith::testing
