// Where a file system cannot make unnamed files, a save writes a named hidden temporary instead;
// it must keep the same promises.
#include "base/atomic_file.h"
#include "bmp/bmp_reader.h"
#include "bmp/bmp_writer.h"
#include "bmp_builder.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace mirelith::testing {
namespace {

// The parameter says whether unnamed temporaries are allowed, so each test runs once with them and
// once with the named kind.
class NamedTemporarySave : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { setUnnamedTemporaries(GetParam()); }
    // The setting is not part of the fixture, so it is put back on here or a later test would
    // inherit it.
    void TearDown() override { setUnnamedTemporaries(true); }

    Bitmap picture() const {
        Result<Bitmap> decoded = decodeBmp(
            makeBmp24(300, 200, [](std::int32_t x, std::int32_t y) { return makeRgb(x, y, x ^ y); }), "fixture");
        return decoded.value();
    }
    TempDir dir;
};

TEST_P(NamedTemporarySave, ReplacesTheTargetAndKeepsItsMode) {
    const std::string target = dir.path("out.bmp");
    writeBytes(target, {1, 2, 3});
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const Bitmap bitmap = picture();
    ASSERT_TRUE(saveBmpFile(bitmap, target));
    EXPECT_EQ(readBytes(target), bitmap.encode());
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out.bmp"}));
}

TEST_P(NamedTemporarySave, AFullDiskLeavesTheEarlierFileAndNoTemporary) {
    const std::string target = dir.path("out.bmp");
    writeBytes(target, {'o', 'l', 'd'});
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Without this the signal's default action would end the test process; ignored, the oversized
    // write fails with EFBIG, the "File too large" checked below.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lower = saved;
    // Only the soft limit drops, which lets the process raise it again afterwards. The picture's
    // 300 * 200 * 3 = 180000 pixel bytes are far over 4096.
    lower.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &lower);
    const Status status = saveBmpFile(picture(), target);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    // Asserted only after the limit and handler are restored, because a failing ASSERT leaves the
    // test at once.
    ASSERT_FALSE(status);
    EXPECT_EQ(status.message(), target + ": File too large");
    EXPECT_EQ(readBytes(target), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out.bmp"}));
}

INSTANTIATE_TEST_SUITE_P(Temporaries, NamedTemporarySave, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "unnamed" : "named"; });

} // namespace
} // namespace mirelith::testing
