// Where the unnamed file a save writes cannot be given a name (no /proc for its link, and no
// privilege to link a descriptor by itself), the save copies it into a named temporary instead:
// the cipher image comes out whole with the earlier file's mode, and nothing else is left.
#include "hide_routes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirelith::testing {
namespace {

// Or the saves below would take their usual route and prove nothing.
TEST(UnnameableTemporary, TheChildCannotLinkAnUnnamedFile) {
    TempDir dir;
    const ChildResult child = runInChild(withLinksRefused(), [&] {
        const int fd = ::open(dir.root().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) {
            return std::string("no unnamed file: ") + std::strerror(errno);
        }
        const std::string linked = dir.path("linked");
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        std::string said;
        said += ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, linked.c_str(), AT_SYMLINK_FOLLOW) == 0
                    ? "linked"
                    : std::strerror(errno);
        said += ", ";
        said += ::linkat(fd, "", AT_FDCWD, linked.c_str(), AT_EMPTY_PATH) == 0 ? "linked" : std::strerror(errno);
        return said;
    });
    EXPECT_EQ(child.out, "Operation not permitted, Operation not permitted") << child.err;
}

class UnnameableTemporary : public ::testing::TestWithParam<Route> {};

TEST_P(UnnameableTemporary, IsCopiedToANamedOne) {
    HideScene scene;
    ASSERT_EQ(::chmod(scene.cipher.c_str(), 0604), 0);
    const auto before = scene.snapshot();

    const HideRun run = hideThrough(GetParam(), withLinksRefused(), scene.request());
    ASSERT_EQ(run.outcome, HideRun::Completed) << run.detail;
    EXPECT_TRUE(readBytes(scene.cipher) == scene.expected);
    struct stat st {};
    ASSERT_EQ(::stat(scene.cipher.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(differences(before, scene.snapshot()), " ~seab.bmp") << "only the cipher image changes";
}

INSTANTIATE_TEST_SUITE_P(Routes, UnnameableTemporary, ::testing::Values(Route::CoreWhole, Route::CorePaged, Route::Cli),
                         [](const auto& info) { return routeName(info.param); });

} // namespace
} // namespace mirelith::testing
