// A cipher image saved to a file system with too little room left, a tmpfs of a few pages: the
// save fails with the kernel's own reason, "No space left on device", whether the new file is
// written whole or copied from the picture's file (inside the kernel when both files are on that
// file system, through a buffer when not), and the disk is left exactly as it was.
#include "hide_routes.h"
#include "scratch_mount.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <tuple>

namespace mirelith::testing {
namespace {

struct Placement {
    const char* name;
    bool imageOnTheDisk;
    std::size_t diskBytes; // what the files on it take, and two pages more
};

void PrintTo(const Placement& p, std::ostream* os) {
    *os << p.name;
}

// Each 64 x 64 picture takes four pages: the new one gets two in before the disk is full.
const Placement kPlacements[] = {
    {"image_on_the_disk", true, 40 * 1024},
    {"image_elsewhere", false, 24 * 1024},
};

std::map<std::string, FileIdentity> snapshotOf(const ScratchMount& disk) {
    std::map<std::string, FileIdentity> entries;
    for (const std::string& name : disk.entries()) {
        entries[name] = identityOf(disk.path(name));
    }
    return entries;
}

class FullDisk : public ::testing::TestWithParam<std::tuple<Placement, Route>> {};

TEST_P(FullDisk, SaysSoAndLeavesTheDiskAsItWas) {
    const auto& [placement, route] = GetParam();
    std::string whyNot;
    const std::unique_ptr<ScratchMount> disk = ScratchMount::tmpfs(placement.diskBytes, whyNot);
    if (!disk) {
        GTEST_SKIP() << whyNot;
    }
    HideScene scene;
    HideRequest request = scene.request();
    request.output = disk->path("seab.bmp");
    writeBytes(request.output, scene.earlier);
    if (placement.imageOnTheDisk) {
        request.image = disk->path("sea.bmp");
        writeBytes(request.image, scene.original);
    }
    const auto before = snapshotOf(*disk);

    const HideRun run = hideThrough(route, ChildSetup{}, request);
    EXPECT_EQ(run.outcome, HideRun::Failed) << run.detail;
    EXPECT_EQ(run.message, request.output + ": No space left on device") << run.detail;
    EXPECT_EQ(differences(before, snapshotOf(*disk)), "") << "a file changed, or a temporary was left";
}

INSTANTIATE_TEST_SUITE_P(Placements, FullDisk,
                         ::testing::Combine(::testing::ValuesIn(kPlacements),
                                            ::testing::Values(Route::CoreWhole, Route::CorePaged, Route::Cli)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    routeName(std::get<1>(info.param));
                         });

} // namespace
} // namespace mirelith::testing
