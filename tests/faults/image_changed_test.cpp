// The plaintext image changed after it was chosen: Hide reads it afresh and fails with its path
// and reason, writing nothing. Changed while Hide runs, the cipher image is the whole right one or
// the earlier file, never one made from the changed file. Changed once the cipher image is whole,
// the save stands, and mirelith-cli reports it.
#include "carrier_fixtures.h"
#include "hide_routes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>

#include <fcntl.h>
#include <unistd.h>

namespace mirelith::testing {
namespace {

namespace fs = std::filesystem;

// Writes over the file's own bytes, as `cp` or a shell redirection does, keeping its inode. It may
// run in a child, where only an exception reaches the test.
void overwriteInPlace(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    const bool written = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (fd >= 0) {
        ::close(fd);
    }
    if (!written) {
        throw std::runtime_error("cannot overwrite " + path);
    }
}

void replaceByRename(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    writeBytes(path + ".new", bytes);
    fs::rename(path + ".new", path);
}

std::vector<std::uint8_t> textOfSize(std::size_t size) {
    std::vector<std::uint8_t> text(size, 'x');
    text[0] = 'h';
    return text;
}

struct Change {
    const char* name;
    const char* reason; // why a Hide started after the change fails
    std::function<void(const HideScene&)> apply;
};

void PrintTo(const Change& c, std::ostream* os) {
    *os << c.name;
}

const Change kChanges[] = {
    {"deleted", "No such file or directory", [](const HideScene& s) { fs::remove(s.image); }},
    {"emptied", "not a BMP file", [](const HideScene& s) { fs::resize_file(s.image, 0); }},
    {"cut_in_the_header", "header is truncated", [](const HideScene& s) { fs::resize_file(s.image, 30); }},
    {"cut_in_the_pixels", "pixel data is truncated",
     [](const HideScene& s) { fs::resize_file(s.image, s.original.size() / 2); }},
    {"renamed_over_by_text", "not a BMP file",
     [](const HideScene& s) { replaceByRename(s.image, textOfSize(s.original.size())); }},
    {"overwritten_by_text", "not a BMP file",
     [](const HideScene& s) { overwriteInPlace(s.image, textOfSize(s.original.size())); }},
    {"replaced_by_a_folder", "Is a directory",
     [](const HideScene& s) {
         fs::remove(s.image);
         fs::create_directory(s.image);
     }},
};

// Everything under pics but the image itself.
std::map<std::string, FileIdentity> allButImage(std::map<std::string, FileIdentity> entries) {
    entries.erase("sea.bmp");
    return entries;
}

class ChangedBeforeHide : public ::testing::TestWithParam<std::tuple<Change, Route>> {};

TEST_P(ChangedBeforeHide, FailsNamingTheImageAndWritesNothing) {
    const auto& [change, route] = GetParam();
    HideScene scene;
    const auto before = allButImage(scene.snapshot());
    HideRequest request = scene.request();
    request.afterChoosing = [&] { change.apply(scene); };
    const HideRun run = hideThrough(route, ChildSetup{}, request);
    EXPECT_EQ(run.outcome, HideRun::Failed) << run.detail;
    EXPECT_EQ(run.message, scene.image + ": " + change.reason) << run.detail;
    EXPECT_EQ(differences(before, allButImage(scene.snapshot())), "") << "something was written under pics";
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedBeforeHide,
                         ::testing::Combine(::testing::ValuesIn(kChanges),
                                            ::testing::Values(Route::CoreWhole, Route::CorePaged, Route::Cli)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    routeName(std::get<1>(info.param));
                         });

// Changes made from inside the window's first pump, after Hide has loaded the image; any outcome
// that loses nothing is right.
struct LateChange {
    const char* name;
    std::function<void(const HideScene&)> apply;
};

void PrintTo(const LateChange& c, std::ostream* os) {
    *os << c.name;
}

const LateChange kChangesDuringHide[] = {
    {"deleted", [](const HideScene& s) { fs::remove(s.image); }},
    {"cut_in_the_pixels", [](const HideScene& s) { fs::resize_file(s.image, s.original.size() / 2); }},
    {"overwritten_by_text", [](const HideScene& s) { overwriteInPlace(s.image, textOfSize(s.original.size())); }},
    {"overwritten_by_another_picture",
     [](const HideScene& s) {
         overwriteInPlace(s.image, writeBmp24(s.path("other.bmp"), 64, 64, noisyColours(64, 64, 9)));
     }},
    {"renamed_over_by_another_picture",
     [](const HideScene& s) {
         replaceByRename(s.image, writeBmp24(s.path("other.bmp"), 64, 64, noisyColours(64, 64, 9)));
     }},
};

class ChangedDuringHide : public ::testing::TestWithParam<std::tuple<LateChange, Route>> {};

TEST_P(ChangedDuringHide, CipherImageIsTheRightOneOrTheEarlierOne) {
    const auto& [change, route] = GetParam();
    HideScene scene;
    HideRequest request = scene.request();
    bool changed = false;
    request.onPump = [&] {
        if (!changed) {
            changed = true;
            change.apply(scene);
        }
        return true;
    };
    const HideRun run = hideThrough(route, ChildSetup{}, request);
    ASSERT_TRUE(run.outcome == HideRun::Completed || run.outcome == HideRun::Failed) << run.detail;
    const std::vector<std::uint8_t> cipher = readBytes(scene.cipher);
    if (run.outcome == HideRun::Completed) {
        EXPECT_TRUE(cipher == scene.expected) << "completed with a cipher image not made from the chosen picture";
    } else {
        EXPECT_TRUE(cipher == scene.expected || cipher == scene.earlier)
            << "failed (" << run.message << ") after replacing the earlier cipher image with another file";
    }
    for (const auto& [name, identity] : scene.snapshot()) {
        EXPECT_TRUE(name == "sea.bmp" || name == "seab.bmp") << name << " left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedDuringHide,
                         ::testing::Combine(::testing::ValuesIn(kChangesDuringHide),
                                            ::testing::Values(Route::CoreWhole, Route::CorePaged)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    routeName(std::get<1>(info.param));
                         });

// Changed just before the whole cipher image is renamed into place. The window then reloads its
// boxes, as it always has, and says what it found in the image; mirelith-cli shows no boxes, so
// it reports the save that was made.
class ChangedBeforeTheRename : public ::testing::TestWithParam<std::tuple<Change, Route>> {};

TEST_P(ChangedBeforeTheRename, CipherImageIsWholeAndOnlyTheWindowSaysTheImageChanged) {
    const auto& [change, route] = GetParam();
    HideScene scene;
    HideRequest request = scene.request();
    request.beforeRename = [&] { change.apply(scene); };
    const HideRun run = hideThrough(route, ChildSetup{}, request);
    EXPECT_TRUE(readBytes(scene.cipher) == scene.expected) << "the cipher image is not the whole new one";
    if (route == Route::CliInProcess) {
        EXPECT_EQ(run.outcome, HideRun::Completed) << run.detail;
        EXPECT_EQ(run.message, "HIDE COMPLETE - " + scene.cipher) << run.detail;
    } else {
        EXPECT_EQ(run.outcome, HideRun::Failed) << run.detail;
        EXPECT_EQ(run.message, scene.image + ": " + change.reason) << run.detail;
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedBeforeTheRename,
                         ::testing::Combine(::testing::ValuesIn(kChanges),
                                            ::testing::Values(Route::CoreWhole, Route::CorePaged, Route::CliInProcess)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    routeName(std::get<1>(info.param));
                         });

} // namespace
} // namespace mirelith::testing
