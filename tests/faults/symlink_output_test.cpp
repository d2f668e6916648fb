// A cipher image path that is a symbolic link: the save replaces the link with the new file and
// never writes through it. The plaintext image is only ever read: it belongs to root, mode 0444,
// and the Hide runs as an unprivileged user, so an open for writing would fail; its inode, times
// and bytes are compared as well.
#include "hide_routes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

namespace mirelith::testing {
namespace {

namespace fs = std::filesystem;

struct LinkCase {
    const char* name;
    const char* target; // what pics/seab.bmp points to, relative to pics
    bool cliRefuses;    // the tool will not take an output that resolves to the image
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

const LinkCase kLinks[] = {
    {"to_another_file", "../other.bmp", false},
    {"dangling", "../missing.bmp", false},
    {"to_a_folder", "../album", false},
    {"to_the_plaintext_image", "sea.bmp", true},
};

class LinkedOutput : public ::testing::TestWithParam<std::tuple<LinkCase, Route>> {};

TEST_P(LinkedOutput, LinkIsReplacedAndNothingIsWrittenThroughIt) {
    const auto& [link, route] = GetParam();
    HideScene scene;
    writeBytes(scene.path("other.bmp"), scene.earlier);
    fs::create_directory(scene.path("album"));
    writeBytes(scene.path("album/inside.bmp"), scene.earlier);
    ASSERT_EQ(::chmod(scene.image.c_str(), 0444), 0);
    fs::remove(scene.cipher);
    fs::create_symlink(link.target, scene.cipher);
    const std::vector<std::string> outside = {"other.bmp", "missing.bmp", "album", "album/inside.bmp"};
    std::map<std::string, FileIdentity> before;
    for (const std::string& name : outside) {
        before[name] = identityOf(scene.path(name));
    }
    const FileIdentity image = identityOf(scene.image);

    const HideRun run = hideThrough(route, asNobody(), scene.request());
    if (route == Route::Cli && link.cliRefuses) {
        EXPECT_EQ(run.outcome, HideRun::Usage) << run.detail;
        EXPECT_EQ(run.message, "the cipher image must not be written over " + scene.image);
        EXPECT_TRUE(fs::is_symlink(scene.cipher));
    } else {
        EXPECT_EQ(run.outcome, HideRun::Completed) << run.detail;
        EXPECT_FALSE(fs::is_symlink(scene.cipher));
        EXPECT_TRUE(readBytes(scene.cipher) == scene.expected);
    }
    EXPECT_TRUE(identityOf(scene.image) == image) << "the plaintext image was touched";
    for (const std::string& name : outside) {
        EXPECT_TRUE(identityOf(scene.path(name)) == before[name]) << name << " was touched";
    }
    EXPECT_EQ(differences({}, scene.snapshot()), " +sea.bmp +seab.bmp") << "a temporary was left";
}

INSTANTIATE_TEST_SUITE_P(Links, LinkedOutput,
                         ::testing::Combine(::testing::ValuesIn(kLinks),
                                            ::testing::Values(Route::CoreWhole, Route::CorePaged, Route::Cli)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    routeName(std::get<1>(info.param));
                         });

} // namespace
} // namespace mirelith::testing
