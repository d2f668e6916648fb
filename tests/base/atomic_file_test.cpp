// Replacing a file by every route its temporary can take: the target ends up with the new bytes
// and its old permissions (a new one with the mode asked for less the umask), or, when the
// writer fails, untouched; nothing else is left in the folder, not even what killed saves to the
// same target left there, and nothing but that is removed.
#include "base/atomic_file.h"
#include "base/file_descriptor.h"
#include "base/posix_io.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirelith {

// Names the route in test listings instead of dumping its bytes.
void PrintTo(TemporaryRoute route, std::ostream* os) {
    switch (route) {
    case TemporaryRoute::Unnamed:
        *os << "unnamed";
        break;
    case TemporaryRoute::Named:
        *os << "named";
        break;
    case TemporaryRoute::UnnamedCopied:
        *os << "unnamed_copied";
        break;
    }
}

namespace testing {
namespace {

const std::vector<std::uint8_t> kEarlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

std::vector<std::uint8_t> patterned(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 509);
    }
    return bytes;
}

class ReplaceFile : public ::testing::TestWithParam<TemporaryRoute> {
protected:
    void SetUp() override {
        setTemporaryRoute(GetParam());
        writeBytes(target, kEarlier);
        ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    }
    void TearDown() override { setTemporaryRoute(TemporaryRoute::Unnamed); }

    TempDir dir;
    const std::string target = dir.path("out.bin");
};

TEST_P(ReplaceFile, PutsTheWrittenBytesInPlaceWithTheEarlierMode) {
    const std::vector<std::uint8_t> bytes = patterned(300001);
    const Status replaced = replaceFile(target, [&](int fd) { return writeFull(fd, bytes); });
    ASSERT_TRUE(replaced) << replaced.message();
    EXPECT_TRUE(readBytes(target) == bytes);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out.bin"}));
}

// Sets the process's umask for one case and puts the earlier one back.
class UmaskForTest {
public:
    explicit UmaskForTest(mode_t mask) : saved_(::umask(mask)) {}
    ~UmaskForTest() { ::umask(saved_); }
    UmaskForTest(const UmaskForTest&) = delete;
    UmaskForTest& operator=(const UmaskForTest&) = delete;

private:
    mode_t saved_;
};

struct ModeCase {
    const char* name;
    const char* path; // "out.bin" is there already with mode 0604
    mode_t newMode;
    mode_t umask;
    mode_t expected;
};

const ModeCase kModeCases[] = {
    {"new 0600, umask 022", "new.bin", 0600, 022, 0600},
    {"new 0644, umask 077", "new.bin", 0644, 077, 0600},
    {"new 0640, umask 022", "new.bin", 0640, 022, 0640},
    {"new 0666, umask 027", "new.bin", 0666, 027, 0640},
    {"new 0444, umask 022", "new.bin", 0444, 022, 0444},
    {"new 04755: only the permission bits", "new.bin", 04755, 022, 0755},
    {"existing 0604, new 0600, umask 077", "out.bin", 0600, 077, 0604},
    {"existing 0604, new 0666, umask 000", "out.bin", 0666, 0, 0604},
};

// As open(2) and cp make a file: the mode asked for less the umask; a replaced file keeps its own.
TEST_P(ReplaceFile, GivesANewFileItsModeLessTheUmaskAndAReplacedOneItsOwn) {
    for (const ModeCase& c : kModeCases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path(c.path);
        ::unlink(dir.path("new.bin").c_str());
        Status replaced;
        {
            const UmaskForTest mask(c.umask);
            replaced = replaceFile(
                path, [](int fd) { return writeFull(fd, kEarlier); }, c.newMode);
        }
        ASSERT_TRUE(replaced) << replaced.message();
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected);
    }
}

// The writer has put bytes in the temporary before it fails; its error keeps its kind.
TEST_P(ReplaceFile, AFailingWriterLeavesTheEarlierFileAndNoTemporary) {
    const Status replaced = replaceFile(target, [&](int fd) -> Status {
        if (Status written = writeFull(fd, patterned(5000)); !written) {
            return written;
        }
        return Error{"cancelled", ErrorKind::Cancelled};
    });
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.message(), target + ": cancelled");
    EXPECT_EQ(replaced.kind(), ErrorKind::Cancelled);
    EXPECT_EQ(readBytes(target), kEarlier);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out.bin"}));
}

enum class Kind { File, Folder, Link, HardLink, Pipe, LockedFile };

struct Neighbour {
    const char* name;
    Kind kind;
    bool leftover; // what a killed save to out.bin left, for the save to remove
};

const Neighbour kNeighbours[] = {
    {".out.bin.mirelith-Ab12Cd", Kind::File, true},
    {".out.bin.mirelith-zZ09aa", Kind::File, true},
    {".out.bin.mirelith-Ab12C", Kind::File, false},
    {".out.bin.mirelith-Ab12Cde", Kind::File, false},
    {".out.bin.mirelith-Ab_2Cd", Kind::File, false},
    {".out.bin.backup", Kind::File, false},
    {".out.bin.Ab12Cd", Kind::File, false},
    {"out.bin.mirelith-Ab12Cd", Kind::File, false},
    {".other.bin.mirelith-Ab12Cd", Kind::File, false},
    {".out.bin.mirelith-Folder", Kind::Folder, false},
    {".out.bin.mirelith-Linked", Kind::Link, false},
    // A second name of kept.txt: a file with another link is someone's data.
    {".out.bin.mirelith-Twice0", Kind::HardLink, false},
    {".out.bin.mirelith-Piped0", Kind::Pipe, false},
    // A live save's, in another process.
    {".out.bin.mirelith-Locked", Kind::LockedFile, false},
};

// Only unlocked regular files with one link, named as temporaries of this very target, are a
// killed save's.
TEST_P(ReplaceFile, RemovesOnlyTheUnlockedLeftoversOfItsTarget) {
    writeBytes(dir.path("kept.txt"), kEarlier);
    std::vector<FileDescriptor> locks;
    std::vector<std::string> kept = {"kept.txt", "out.bin"};
    for (const Neighbour& n : kNeighbours) {
        const std::string path = dir.path(n.name);
        switch (n.kind) {
        case Kind::File:
        case Kind::LockedFile:
            writeBytes(path, patterned(4000));
            break;
        case Kind::Folder:
            ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
            break;
        case Kind::Link:
            ASSERT_EQ(::symlink("kept.txt", path.c_str()), 0);
            break;
        case Kind::HardLink:
            ASSERT_EQ(::link(dir.path("kept.txt").c_str(), path.c_str()), 0);
            break;
        case Kind::Pipe:
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); // must not hold the save up either
            break;
        }
        if (n.kind == Kind::LockedFile) {
            locks.emplace_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(locks.back().get(), LOCK_EX | LOCK_NB), 0);
        }
        if (!n.leftover) {
            kept.emplace_back(n.name);
        }
    }
    std::sort(kept.begin(), kept.end());

    const Status replaced = replaceFile(target, [&](int fd) { return writeFull(fd, patterned(300)); });
    ASSERT_TRUE(replaced) << replaced.message();
    EXPECT_EQ(dir.entries(), kept);
    EXPECT_EQ(readBytes(dir.path("kept.txt")), kEarlier);
    EXPECT_EQ(readBytes(dir.path(".out.bin.Ab12Cd")), patterned(4000));
}

INSTANTIATE_TEST_SUITE_P(Routes, ReplaceFile,
                         ::testing::Values(TemporaryRoute::Unnamed, TemporaryRoute::Named,
                                           TemporaryRoute::UnnamedCopied),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

} // namespace
} // namespace testing
} // namespace mirelith
