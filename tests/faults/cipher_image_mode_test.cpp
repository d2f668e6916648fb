// A new cipher image is no more readable than its image: it gets the image's mode less the
// umask of the user who hides, as cp gives a copy, by every way a Hide reaches the disk, saved as
// root and as nobody. A cipher image already there keeps its own mode. What the mode keeps from
// other users, they cannot reveal.
#include "hide_routes.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

namespace mirelith::testing {
namespace {

struct ModeCase {
    const char* name;
    mode_t imageMode;
    mode_t umask;
    std::optional<mode_t> earlierCipher; // the mode of a cipher image already there
    mode_t expected;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

const ModeCase kModes[] = {
    {"image_0600_umask_022", 0600, 022, std::nullopt, 0600},
    {"image_0644_umask_077", 0644, 077, std::nullopt, 0600},
    {"image_0640_umask_022", 0640, 022, std::nullopt, 0640},
    {"image_0444_umask_022", 0444, 022, std::nullopt, 0444},
    {"earlier_cipher_0644_image_0600_umask_077", 0600, 077, 0644, 0644},
};

enum class Saver { Root, Nobody };

void PrintTo(Saver saver, std::ostream* os) {
    *os << (saver == Saver::Root ? "root" : "nobody");
}

class NewCipherImage : public ::testing::TestWithParam<std::tuple<ModeCase, Route, Saver>> {};

TEST_P(NewCipherImage, IsNoMoreReadableThanItsImage) {
    const auto& [c, route, saver] = GetParam();
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to save as root and as nobody";
    }
    HideScene scene;
    if (saver == Saver::Nobody) {
        ASSERT_EQ(::chown(scene.image.c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(::chmod(scene.image.c_str(), c.imageMode), 0);
    if (c.earlierCipher) {
        ASSERT_EQ(::chmod(scene.cipher.c_str(), *c.earlierCipher), 0);
    } else {
        ASSERT_EQ(::unlink(scene.cipher.c_str()), 0);
    }
    ChildSetup setup;
    setup.asNobody = saver == Saver::Nobody;
    setup.umask = c.umask;

    const HideRun run = hideThrough(route, setup, scene.request());
    ASSERT_EQ(run.outcome, HideRun::Completed) << run.detail;
    EXPECT_TRUE(readBytes(scene.cipher) == scene.expected);
    struct stat st {};
    ASSERT_EQ(::stat(scene.cipher.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected) << std::oct << (st.st_mode & 07777);
    EXPECT_EQ(st.st_uid, saver == Saver::Nobody ? kNobody : 0u);
    if (saver == Saver::Root && (c.expected & S_IROTH) == 0) {
        const ChildResult other = runProgram(MIRELITH_CLI, {"reveal", scene.cipher}, {}, "/", asNobody());
        EXPECT_EQ(other.exitCode, 1) << other.out;
        EXPECT_EQ(other.err, "mirelith-cli: " + scene.cipher + ": Permission denied\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, NewCipherImage,
                         ::testing::Combine(::testing::ValuesIn(kModes),
                                            ::testing::Values(Route::CoreWhole, Route::CorePaged, Route::Cli),
                                            ::testing::Values(Saver::Root, Saver::Nobody)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    routeName(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) == Saver::Root ? "_as_root" : "_as_nobody");
                         });

} // namespace
} // namespace mirelith::testing
