// Saves held in child processes between naming their temporary and renaming it: killed there,
// they leave the temporary, and the next save to the same path removes it; still alive, no other
// save removes theirs, nor does a save to another path, however long a start the two names share.
// On a FUSE mount (bindfs) files cannot be made unnamed, so every save there names its temporary
// from the start. A file named like a leftover that is not the saving user's stays, wherever it is.
#include "base/atomic_file.h"
#include "base/posix_io.h"
#include "child_process.h"
#include "scratch_mount.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mirelith::testing {
namespace {

const std::vector<std::uint8_t> kEarlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
const std::vector<std::uint8_t> kLater = {'l', 'a', 't', 'e', 'r'};

std::vector<std::uint8_t> patterned(std::size_t size, unsigned seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 509 + seed);
    }
    return bytes;
}

void writeByte(int fd, char c) {
    while (::write(fd, &c, 1) < 0 && errno == EINTR) {
    }
}

// A save of bytes to target in a forked child that stops the first time it reaches step and
// waits there until the test lets it go on or kills it.
class HeldSave {
public:
    HeldSave(const std::string& target, SaveStep step, TemporaryRoute route, const std::vector<std::uint8_t>& bytes) {
        int toChild[2], toTest[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(toTest, O_CLOEXEC) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toChild[1]);
            ::close(toTest[0]);
            bool held = false;
            setTemporaryRoute(route);
            setSaveStepHook([&](SaveStep reached) {
                if (reached == step && !held) {
                    held = true;
                    writeByte(toTest[1], 'h');
                    char go = 0;
                    while (::read(toChild[0], &go, 1) < 0 && errno == EINTR) {
                    }
                }
            });
            const Status saved = replaceFile(target, [&](int fd) { return writeFull(fd, bytes); });
            const std::string report = "=" + (saved ? std::string() : saved.message());
            (void)!::write(toTest[1], report.data(), report.size());
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(toTest[1]);
        toChild_ = toChild[1];
        fromChild_ = toTest[0];
    }
    ~HeldSave() {
        kill();
        ::close(toChild_);
        ::close(fromChild_);
    }

    // Waits until the child is held; false when it finished or died without getting there.
    bool held() {
        char c = 0;
        ssize_t n = 0;
        while ((n = ::read(fromChild_, &c, 1)) < 0 && errno == EINTR) {
        }
        return n == 1 && c == 'h';
    }
    // Lets the save go on and returns what it said: "" when it succeeded.
    std::string resume() {
        writeByte(toChild_, 'g');
        std::string report;
        char buffer[256];
        ssize_t n = 0;
        while ((n = ::read(fromChild_, buffer, sizeof buffer)) != 0) {
            if (n > 0) {
                report.append(buffer, static_cast<std::size_t>(n));
            } else if (errno != EINTR) {
                break;
            }
        }
        wait();
        return report.empty() ? "child died" : report.substr(1);
    }
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }

private:
    void wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
};

struct Setting {
    const char* name;
    Place place;
    TemporaryRoute route;
};

void PrintTo(const Setting& s, std::ostream* os) {
    *os << s.name;
}

const Setting kSettings[] = {
    {"local_unnamed", Place::Local, TemporaryRoute::Unnamed},
    {"local_named", Place::Local, TemporaryRoute::Named},
    {"local_unnamed_copied", Place::Local, TemporaryRoute::UnnamedCopied},
    // Left to find its own way: bindfs refuses unnamed files.
    {"fuse", Place::Fuse, TemporaryRoute::Unnamed},
};

class KilledSave : public ::testing::TestWithParam<Setting> {};

// Three at once, so that each one's clearing meets the others' live temporaries.
TEST_P(KilledSave, LeavesATemporaryThatTheNextSaveRemoves) {
    constexpr std::size_t kSaves = 3;
    constexpr std::size_t kSize = 300001;
    const Setting& setting = GetParam();
    SaveFolder folder(setting.place);
    if (!folder.ready()) {
        GTEST_SKIP() << folder.whyNot();
    }
    if (setting.place == Place::Fuse) {
        ASSERT_FALSE(folder.makesUnnamedFiles()) << "bindfs makes unnamed files now: the named route goes untested";
    }
    const std::string target = folder.path("out.bin");
    writeBytes(target, kEarlier);

    std::vector<std::unique_ptr<HeldSave>> saves;
    for (unsigned i = 0; i < kSaves; ++i) {
        saves.push_back(std::make_unique<HeldSave>(target, SaveStep::BeforeRename, setting.route, patterned(kSize, i)));
        ASSERT_TRUE(saves.back()->held());
    }
    const std::vector<std::string> held = folder.entries();
    ASSERT_EQ(held.size(), kSaves + 1);
    for (const std::string& name : held) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.path(name).c_str(), &st), 0);
        EXPECT_EQ(static_cast<std::size_t>(st.st_size), name == "out.bin" ? kEarlier.size() : kSize) << name;
    }
    for (auto& save : saves) {
        save->kill();
    }
    EXPECT_EQ(folder.entries(), held) << "a kill cannot clear up after itself";
    EXPECT_EQ(readBytes(target), kEarlier);

    const Status next = replaceFile(target, [](int fd) { return writeFull(fd, kLater); });
    ASSERT_TRUE(next) << next.message();
    EXPECT_EQ(readBytes(target), kLater);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"out.bin"}));
}

INSTANTIATE_TEST_SUITE_P(Settings, KilledSave, ::testing::ValuesIn(kSettings),
                         [](const auto& info) { return std::string(info.param.name); });

struct Race {
    const char* name;
    Setting setting;
    SaveStep step;
    bool keepsItsFirstName; // whether its first temporary outlives the other save
};

void PrintTo(const Race& r, std::ostream* os) {
    *os << r.name;
}

// Before its temporary is locked, a save's temporary looks like a leftover to another save, which
// removes it; the save must notice and take a fresh name instead of renaming nothing.
const Race kRaces[] = {
    {"local_unnamed_before_rename", kSettings[0], SaveStep::BeforeRename, true},
    {"local_named_before_rename", kSettings[1], SaveStep::BeforeRename, true},
    {"local_named_before_lock", kSettings[1], SaveStep::NamedUnclaimed, false},
    {"local_unnamed_copied_before_lock", kSettings[2], SaveStep::NamedUnclaimed, false},
    {"fuse_before_rename", kSettings[3], SaveStep::BeforeRename, true},
    {"fuse_before_lock", kSettings[3], SaveStep::NamedUnclaimed, false},
};

class RacedSave : public ::testing::TestWithParam<Race> {};

TEST_P(RacedSave, SucceedsWhenAnotherSaveToItsPathRunsMeanwhile) {
    const Race& race = GetParam();
    SaveFolder folder(race.setting.place);
    if (!folder.ready()) {
        GTEST_SKIP() << folder.whyNot();
    }
    const std::string target = folder.path("out.bin");
    writeBytes(target, kEarlier);
    const std::vector<std::uint8_t> bytes = patterned(300001, 5);
    HeldSave held(target, race.step, race.setting.route, bytes);
    ASSERT_TRUE(held.held());

    const Status other = replaceFile(target, [](int fd) { return writeFull(fd, kLater); });
    ASSERT_TRUE(other) << other.message();
    EXPECT_EQ(readBytes(target), kLater);
    EXPECT_EQ(folder.entries().size(), race.keepsItsFirstName ? 2u : 1u);

    EXPECT_EQ(held.resume(), "");
    EXPECT_TRUE(readBytes(target) == bytes);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"out.bin"}));
}

INSTANTIATE_TEST_SUITE_P(Races, RacedSave, ::testing::ValuesIn(kRaces),
                         [](const auto& info) { return std::string(info.param.name); });

struct NamePair {
    const char* name;
    std::string first, second; // targets in one folder
};

void PrintTo(const NamePair& p, std::ostream* os) {
    *os << p.name;
}

const std::string kLongStart(220, 'n');
const std::string kLongest = std::string(236, 'l') + ".bmp";
// Three-byte characters, one of them across where the name is shortened.
std::string euros(std::size_t count) {
    std::string text = "x";
    for (std::size_t i = 0; i < count; ++i) {
        text += "\u20ac";
    }
    return text;
}

// Names within the 255-byte limit whose temporaries' names would not be: once they were cut at
// 200 bytes, and saves to one then took the other's leftovers for their own.
const NamePair kNamePairs[] = {
    {"sharing_their_first_220_bytes", kLongStart + "-one.bmp", kLongStart + "-two.bmp"},
    {"one_the_others_first_200_bytes", kLongest, kLongest.substr(0, 200)},
    {"one_the_others_first_201_bytes", kLongest, kLongest.substr(0, 201)},
    {"in_utf8_sharing_their_first_241_bytes", euros(80) + "-one.bmp", euros(80) + "-two.bmp"},
};

class LongNames : public ::testing::TestWithParam<NamePair> {};

TEST_P(LongNames, KeepTheirLeftoversApart) {
    const NamePair& pair = GetParam();
    TempDir dir;
    const std::string first = dir.path(pair.first), second = dir.path(pair.second);
    std::vector<std::unique_ptr<HeldSave>> saves;
    for (const std::string& target : {first, second}) {
        saves.push_back(std::make_unique<HeldSave>(target, SaveStep::BeforeRename, TemporaryRoute::Unnamed, kLater));
        ASSERT_TRUE(saves.back()->held());
    }
    for (auto& save : saves) {
        save->kill();
    }
    const std::vector<std::string> leftovers = dir.entries();
    ASSERT_EQ(leftovers.size(), 2u);

    const Status secondSaved = replaceFile(second, [](int fd) { return writeFull(fd, kEarlier); });
    ASSERT_TRUE(secondSaved) << secondSaved.message();
    std::vector<std::string> left = dir.entries();
    ASSERT_EQ(left.size(), 2u) << "a save to one took the other's leftover for its own";
    const std::string firstLeftover = left[0] == pair.second ? left[1] : left[0];
    EXPECT_NE(std::find(leftovers.begin(), leftovers.end(), firstLeftover), leftovers.end());

    const Status firstSaved = replaceFile(first, [](int fd) { return writeFull(fd, kEarlier); });
    ASSERT_TRUE(firstSaved) << firstSaved.message();
    std::vector<std::string> targets = {pair.first, pair.second};
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(dir.entries(), targets);
}

INSTANTIATE_TEST_SUITE_P(Pairs, LongNames, ::testing::ValuesIn(kNamePairs),
                         [](const auto& info) { return std::string(info.param.name); });

enum class User { Root, Nobody };

struct Ownership {
    const char* name;
    mode_t folderMode;
    User folderOwner;
    User fileOwner; // of the file named like a leftover of out.bin
    User saver;
    bool removed;
};

void PrintTo(const Ownership& o, std::ostream* os) {
    *os << o.name;
}

uid_t uidOf(User user) {
    return user == User::Root ? 0 : kNobody;
}

// A shared folder such as /tmp (sticky, root's), and a folder of nobody's own.
const Ownership kOwnerships[] = {
    {"sticky_nobodys_file_saved_by_root", 01777, User::Root, User::Nobody, User::Root, false},
    {"sticky_roots_leftover_saved_by_root", 01777, User::Root, User::Root, User::Root, true},
    {"sticky_nobodys_leftover_saved_by_nobody", 01777, User::Root, User::Nobody, User::Nobody, true},
    {"sticky_roots_file_saved_by_nobody", 01777, User::Root, User::Root, User::Nobody, false},
    {"nobodys_folder_roots_file_saved_by_nobody", 0755, User::Nobody, User::Root, User::Nobody, false},
    {"nobodys_folder_nobodys_file_saved_by_root", 0755, User::Nobody, User::Nobody, User::Root, false},
};

class LeftoverOwner : public ::testing::TestWithParam<Ownership> {};

// Whoever could unlink it, only the saving user's own leftover goes; the save succeeds either way.
TEST_P(LeftoverOwner, OnlyTheSavingUsersOwnLeftoverIsRemoved) {
    const Ownership& o = GetParam();
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to make files of root's and nobody's";
    }
    TempDir dir;
    ASSERT_EQ(::chmod(dir.root().c_str(), 0755), 0);
    const std::string folder = dir.path("shared");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(folder.c_str(), uidOf(o.folderOwner), uidOf(o.folderOwner)), 0);
    ASSERT_EQ(::chmod(folder.c_str(), o.folderMode), 0);
    const std::string leftover = folder + "/.out.bin.mirelith-Ab12Cd";
    writeBytes(leftover, kEarlier);
    ASSERT_EQ(::chown(leftover.c_str(), uidOf(o.fileOwner), uidOf(o.fileOwner)), 0);

    ChildSetup setup;
    setup.asNobody = o.saver == User::Nobody;
    const ChildResult saved = runInChild(setup, [&] {
        const Status replaced = replaceFile(folder + "/out.bin", [](int fd) { return writeFull(fd, kLater); });
        return replaced ? std::string("saved") : replaced.message();
    });
    EXPECT_EQ(saved.out, "saved") << saved.err;
    EXPECT_EQ(readBytes(folder + "/out.bin"), kLater);
    if (o.removed) {
        EXPECT_EQ(dir.entries("shared"), (std::vector<std::string>{"out.bin"}));
    } else {
        EXPECT_EQ(dir.entries("shared"), (std::vector<std::string>{".out.bin.mirelith-Ab12Cd", "out.bin"}));
        EXPECT_EQ(readBytes(leftover), kEarlier);
    }
}

INSTANTIATE_TEST_SUITE_P(Ownerships, LeftoverOwner, ::testing::ValuesIn(kOwnerships),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirelith::testing
