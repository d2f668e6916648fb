// Saving is atomic: the file at the path is the old one or the whole new one, and a failed save
// leaves no temporary file behind.
#include "bitmap_pixels.h"
#include "bmp/bmp_reader.h"
#include "bmp/bmp_writer.h"
#include "bmp_builder.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirelith::testing {
namespace {

ColorRef gradient(std::int32_t x, std::int32_t y) {
    return makeRgb(static_cast<unsigned>(x), static_cast<unsigned>(y), static_cast<unsigned>(x + y));
}

Bitmap picture(std::int32_t width, std::int32_t height) {
    Result<Bitmap> decoded = decodeBmp(makeBmp24(width, height, gradient), "fixture");
    EXPECT_TRUE(decoded) << decoded.message();
    return std::move(decoded).value();
}

const std::vector<std::uint8_t> kEarlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

// Lowers the process's file-size limit and ignores SIGXFSZ, so an over-long write fails with
// EFBIG instead of killing the test; both are put back on destruction.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = saved_;
        lower.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

TEST(SaveBmp, NewFileLoadsBackWithUmaskApplied) {
    TempDir dir;
    const std::string path = dir.path("new.bmp");
    Bitmap written = picture(9, 4);
    written.setPixel(8, 3, makeRgb(200, 100, 50));
    const mode_t oldMask = ::umask(027);
    const Status saved = saveBmpFile(written, path);
    ::umask(oldMask);
    ASSERT_TRUE(saved) << saved.message();

    EXPECT_EQ(readBytes(path), written.encode());
    EXPECT_EQ(modeOf(path) & 0777, 0640u);
    const Result<Bitmap> loaded = loadBmpFile(path);
    ASSERT_TRUE(loaded) << loaded.message();
    EXPECT_EQ(pixelsOf(loaded.value()), pixelsOf(written));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"new.bmp"});
}

struct LoadedKind {
    const char* name;
    std::vector<std::uint8_t> file;
    LoadMode mode;
};

// A picture keeps its file's mode however it holds its pixels, and a new file it is saved to is no
// more open than that, as cp makes it.
TEST(SaveBmp, NewFileGetsTheModeOfTheLoadedFileLessTheUmask) {
    BmpFields indexed;
    indexed.width = 4;
    indexed.height = 2;
    indexed.bitsPerPixel = 8;
    indexed.palette = {makeRgb(1, 2, 3), makeRgb(4, 5, 6)};
    indexed.pixels = packRows(4, 2, 8, [](std::int32_t x, std::int32_t y) { return (x + y) & 1u; });
    const LoadedKind kinds[] = {
        {"24-bit, whole", makeBmp24(9, 4, gradient), LoadMode::Whole},
        {"24-bit, paged", makeBmp24(9, 4, gradient), LoadMode::Paged},
        {"8-bit, decoded", buildBmp(indexed), LoadMode::Paged},
    };
    for (const LoadedKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        TempDir dir;
        writeBytes(dir.path("in.bmp"), kind.file);
        ASSERT_EQ(::chmod(dir.path("in.bmp").c_str(), 0640), 0);
        Result<Bitmap> loaded = loadBmpFile(dir.path("in.bmp"), {}, kind.mode);
        ASSERT_TRUE(loaded) << loaded.message();
        EXPECT_EQ(loaded->sourceMode(), 0640u);
        const mode_t oldMask = ::umask(022);
        const Status saved = saveBmpFile(loaded.value(), dir.path("new.bmp"));
        ::umask(oldMask);
        ASSERT_TRUE(saved) << saved.message();
        EXPECT_EQ(modeOf(dir.path("new.bmp")) & 07777, 0640u);
    }
}

TEST(SaveBmp, ReplacesAnExistingFileAndKeepsItsMode) {
    TempDir dir;
    const std::string path = dir.path("old.bmp");
    writeBytes(path, kEarlier);
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    const Bitmap written = picture(3, 3);
    const Status saved = saveBmpFile(written, path);
    ASSERT_TRUE(saved) << saved.message();
    EXPECT_EQ(readBytes(path), written.encode());
    EXPECT_EQ(modeOf(path) & 0777, 0604u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"old.bmp"});
}

TEST(SaveBmp, SymbolicLinkIsReplacedAndItsTargetKept) {
    TempDir dir;
    const std::string target = dir.path("target.bmp");
    const std::string link = dir.path("link.bmp");
    writeBytes(target, kEarlier);
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    const Bitmap written = picture(2, 2);
    const Status saved = saveBmpFile(written, link);
    ASSERT_TRUE(saved) << saved.message();
    EXPECT_TRUE(S_ISREG(modeOf(link)));
    EXPECT_EQ(readBytes(link), written.encode());
    EXPECT_EQ(readBytes(target), kEarlier);
}

TEST(SaveBmp, PumpRunsBetweenChunksOfALargeFile) {
    TempDir dir;
    const std::string path = dir.path("large.bmp");
    const Bitmap written = picture(1800, 1800); // about 9.3 MiB, two chunks
    int pumps = 0;
    const Status saved = saveBmpFile(written, path, [&] {
        ++pumps;
        return true;
    });
    ASSERT_TRUE(saved) << saved.message();
    EXPECT_GE(pumps, 1);
    EXPECT_EQ(readBytes(path), written.encode());
}

// Every failure: the message names the path, the earlier file is intact, nothing else is left.
struct Failure {
    const char* name;
    const char* target;  // saved to, under the folder
    const char* earlier; // holds kEarlier before and after, or ""
    std::vector<std::string> entriesAfter;
    const char* reason;
    std::function<Status(const TempDir& dir, const std::string& path)> save; // after the earlier file is written
    bool rootPasses = false; // root bypasses the permission the case relies on
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Failure& c, std::ostream* os) {
    *os << c.name;
}

class FailedSave : public ::testing::TestWithParam<Failure> {};

TEST_P(FailedSave, LeavesTheEarlierFileAndNoTemporary) {
    const Failure& c = GetParam();
    if (c.rootPasses && ::geteuid() == 0) {
        GTEST_SKIP() << "running as root, which ignores folder permissions";
    }
    TempDir dir;
    const std::string path = dir.path(c.target);
    if (*c.earlier != '\0') {
        const std::string earlier = dir.path(c.earlier);
        // A case that keeps the earlier file in a subfolder needs that folder first.
        ::mkdir(earlier.substr(0, earlier.rfind('/')).c_str(), 0755);
        writeBytes(earlier, kEarlier);
    }
    const Status saved = c.save(dir, path);
    ASSERT_FALSE(saved) << "saved";
    EXPECT_EQ(saved.message(), path + ": " + c.reason);
    EXPECT_EQ(dir.entries(), c.entriesAfter);
    if (*c.earlier != '\0') {
        EXPECT_EQ(readBytes(dir.path(c.earlier)), kEarlier);
    }
}

Status saveSmall(const std::string& path) {
    return saveBmpFile(picture(64, 64), path);
}

const Failure kFailures[] = {
    {"read_only_folder",
     "picture.bmp",
     "picture.bmp",
     {"picture.bmp"},
     "Permission denied",
     [](const TempDir& dir, const std::string& path) {
         ::chmod(dir.root().c_str(), 0555);
         const Status saved = saveSmall(path);
         ::chmod(dir.root().c_str(), 0755);
         return saved;
     },
     true},
    {"file_size_limit",
     "picture.bmp",
     "picture.bmp",
     {"picture.bmp"},
     "File too large",
     [](const TempDir&, const std::string& path) {
         const Bitmap written = picture(64, 64); // 12 KiB, made before the limit
         FileSizeLimit limit(1000);
         return saveBmpFile(written, path);
     }},
    {"cancelled_by_pump",
     "picture.bmp",
     "picture.bmp",
     {"picture.bmp"},
     "cancelled",
     [](const TempDir&, const std::string& path) {
         return saveBmpFile(picture(1800, 1800), path, [] { return false; });
     }},
    // rename cannot put a file over a folder; the file inside shows the folder was left alone.
    {"path_is_folder",
     "picture.bmp",
     "picture.bmp/inside",
     {"picture.bmp"},
     "Is a directory",
     [](const TempDir&, const std::string& path) { return saveSmall(path); }},
    {"missing_folder",
     "missing/picture.bmp",
     "",
     {},
     "No such file or directory",
     [](const TempDir&, const std::string& path) { return saveSmall(path); }},
    {"folder_is_a_file",
     "plain/picture.bmp",
     "plain",
     {"plain"},
     "Not a directory",
     [](const TempDir&, const std::string& path) { return saveSmall(path); }},
    // Its other pixels were never decoded: saving would write them black.
    {"only_a_corner_held",
     "picture.bmp",
     "picture.bmp",
     {"picture.bmp"},
     "only part of the picture was read, so it cannot be saved",
     [](const TempDir&, const std::string& path) {
         return saveBmpFile(picture(64, 64).corner({19, 19}), path);
     }},
};

INSTANTIATE_TEST_SUITE_P(Causes, FailedSave, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirelith::testing
