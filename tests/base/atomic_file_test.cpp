// Replacing a file by every route its temporary can take: the target ends up with the new bytes
// and its old permissions, or, when the writer fails, untouched; nothing else is left in the folder.
#include "base/atomic_file.h"
#include "base/posix_io.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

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

INSTANTIATE_TEST_SUITE_P(Routes, ReplaceFile,
                         ::testing::Values(TemporaryRoute::Unnamed, TemporaryRoute::Named,
                                           TemporaryRoute::UnnamedCopied),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

} // namespace
} // namespace testing
} // namespace mirelith
