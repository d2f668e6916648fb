// A cipher image that cannot be saved — a read-only folder, a full disk, a folder or a pipe at its
// path — is reported with its path, and whatever was there, the plaintext image and the folder are
// left exactly as they were, with no temporary file behind. A save that can happen does, whatever
// the length of its legal name.
#include "hide_routes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include <sys/stat.h>

namespace mirelith::testing {
namespace {

struct SaveFault {
    const char* name;
    const char* reason;
    ChildSetup setup;
    std::function<void(const HideScene&)> prepare;
};

void PrintTo(const SaveFault& c, std::ostream* os) {
    *os << c.name;
}

const SaveFault kFaults[] = {
    // Root ignores folder permissions, so the child gives root up.
    {"read_only_folder", "Permission denied", asNobody(),
     [](const HideScene& s) { ::chmod(s.path("pics").c_str(), 0555); }},
    // The picture is 12 KiB; the disk "fills" after 4 KiB.
    {"full_disk", "File too large", withFileSizeLimit(4096), [](const HideScene&) {}},
    {"path_is_a_folder", "Is a directory", ChildSetup{},
     [](const HideScene& s) {
         std::filesystem::remove(s.cipher);
         std::filesystem::create_directory(s.cipher);
         writeBytes(s.cipher + "/keep.txt", {'k', 'e', 'e', 'p'});
     }},
    // A pipe, like /dev/null, is not a file to replace: root would lose the node.
    {"path_is_a_pipe", "not a regular file", ChildSetup{},
     [](const HideScene& s) {
         std::filesystem::remove(s.cipher);
         ASSERT_EQ(::mkfifo(s.cipher.c_str(), 0644), 0);
     }},
};

class FailedSave : public ::testing::TestWithParam<std::tuple<SaveFault, Route>> {};

TEST_P(FailedSave, NamesThePathAndLosesNothing) {
    const auto& [fault, route] = GetParam();
    HideScene scene;
    fault.prepare(scene);
    const auto before = scene.snapshot();

    const HideRun run = hideThrough(route, fault.setup, scene.request());
    EXPECT_EQ(run.outcome, HideRun::Failed) << run.detail;
    EXPECT_EQ(run.message, scene.cipher + ": " + fault.reason) << run.detail;
    EXPECT_EQ(differences(before, scene.snapshot()), "") << "a file under pics changed, or a temporary was left";
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedSave,
                         ::testing::Combine(::testing::ValuesIn(kFaults),
                                            ::testing::Values(Route::CoreWhole, Route::CorePaged, Route::Cli)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    routeName(std::get<1>(info.param));
                         });

// The same save with no fault succeeds, so the failures above come from the faults alone.
TEST(FailedSave, WithoutAFaultTheSameSaveSucceeds) {
    for (Route route : {Route::CoreWhole, Route::CorePaged, Route::Cli}) {
        SCOPED_TRACE(routeName(route));
        HideScene scene;
        const HideRun run = hideThrough(route, asNobody(), scene.request());
        EXPECT_EQ(run.outcome, HideRun::Completed) << run.detail;
        EXPECT_TRUE(readBytes(scene.cipher) == scene.expected);
    }
}

// Names up to the file system's limit of 255 bytes are legal, and the temporary beside them must
// not push past it.
class LongName : public ::testing::TestWithParam<std::tuple<std::size_t, Route>> {};

TEST_P(LongName, SavesUpToTheLongestLegalName) {
    const auto& [length, route] = GetParam();
    HideScene scene;
    const std::string name = std::string(length - 4, 'n') + ".bmp";
    HideRequest request = scene.request();
    request.output = scene.path("pics/" + name);
    const HideRun run = hideThrough(route, ChildSetup{}, request);
    EXPECT_EQ(run.outcome, HideRun::Completed) << run.detail;
    EXPECT_TRUE(identityOf(request.output).bytes == scene.expected);
    std::map<std::string, FileIdentity> entries = scene.snapshot();
    EXPECT_EQ(entries.size(), 3u) << differences({}, entries);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongName,
                         ::testing::Combine(::testing::Values(200, 248, 255),
                                            ::testing::Values(Route::CoreWhole, Route::CorePaged, Route::Cli)),
                         [](const auto& info) {
                             return std::to_string(std::get<0>(info.param)) + "_bytes_" +
                                    routeName(std::get<1>(info.param));
                         });

} // namespace
} // namespace mirelith::testing
