// A hide into a sparse picture (a header, its pixels one hole) on loop-mounted file systems: XFS
// and btrfs take the stretch route, ext4 the pages, and the cipher image holds the same bytes on
// each and allocates about what ext4's does. XFS preallocates past the end of a file that writes
// grow; a save that wrote the touched stretch before it set the length left those blocks
// allocated in the holes (3.9 times ext4's blocks for this picture).
#include "bmp_builder.h"
#include "child_process.h"
#include "scratch_mount.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace mirelith::testing {
namespace {

// Wide enough that each row the message runs down starts in a block of its own.
constexpr std::int32_t kWidth = 6000;
constexpr std::int32_t kHeight = 4000;
constexpr std::uint64_t kFileSize = 54 + std::uint64_t{kWidth} * 3 * kHeight;
constexpr std::uint64_t kImageBytes = std::uint64_t{512} << 20;

struct FileSystem {
    const char* name;
    const char* type;
    std::vector<std::string> mkfsOptions;
};

void PrintTo(const FileSystem& f, std::ostream* os) {
    *os << f.name;
}

const FileSystem kExt4 = {"ext4", "ext4", {"-q", "-F"}};

const FileSystem kCopyOnWrite[] = {
    {"xfs_reflink", "xfs", {"-q", "-m", "reflink=1"}},
    {"btrfs", "btrfs", {"-q"}},
};

struct Hidden {
    std::string failure; // "" when the hide succeeded
    std::uint64_t blocks = 0;
    std::string cipher; // where the cipher image is
};

// Hides the longest message in a sparse picture in the mount's root.
Hidden hideInSparsePicture(const ScratchMount& mount) {
    BmpFields f;
    f.width = kWidth;
    f.height = kHeight;
    f.fileSize = static_cast<std::uint32_t>(kFileSize);
    const std::string image = mount.path("sea.bmp");
    writeBytes(image, buildBmp(f));
    Hidden hidden;
    if (::truncate(image.c_str(), static_cast<off_t>(kFileSize)) != 0) {
        hidden.failure = "the picture cannot be made sparse";
        return hidden;
    }
    const std::string text(993, 'M');
    writeBytes(mount.path("note.txt"), std::vector<std::uint8_t>(text.begin(), text.end()));
    const ChildResult run = runProgram(MIRELITH_CLI, {"hide", "sea.bmp", "note.txt"}, {}, mount.root());
    if (run.exitCode != 0) {
        hidden.failure = "hide failed: " + run.err;
        return hidden;
    }
    hidden.cipher = mount.path("seab.bmp");
    struct stat st {};
    if (::stat(hidden.cipher.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) != kFileSize) {
        hidden.failure = "no cipher image of the picture's size";
        return hidden;
    }
    hidden.blocks = static_cast<std::uint64_t>(st.st_blocks);
    return hidden;
}

// Compared a piece at a time: the files are 72 MB, mostly zeros.
bool sameBytes(const std::string& a, const std::string& b) {
    std::ifstream left(a, std::ios::binary), right(b, std::ios::binary);
    std::vector<char> x(1 << 20), y(1 << 20);
    while (left && right) {
        left.read(x.data(), static_cast<std::streamsize>(x.size()));
        right.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (left.gcount() != right.gcount() || x != y) {
            return false;
        }
    }
    return left.eof() && right.eof();
}

class SparsePictureHide : public ::testing::TestWithParam<FileSystem> {};

TEST_P(SparsePictureHide, AllocatesWhatExt4DoesWithTheSameBytes) {
    const FileSystem& tested = GetParam();
    std::string whyNot;
    const std::unique_ptr<ScratchMount> ext4 = ScratchMount::loop(kExt4.type, kExt4.mkfsOptions, kImageBytes, whyNot);
    if (!ext4) {
        GTEST_SKIP() << whyNot;
    }
    const std::unique_ptr<ScratchMount> other =
        ScratchMount::loop(tested.type, tested.mkfsOptions, kImageBytes, whyNot);
    if (!other) {
        GTEST_SKIP() << whyNot;
    }
    const Hidden yardstick = hideInSparsePicture(*ext4);
    ASSERT_EQ(yardstick.failure, "");
    const Hidden hidden = hideInSparsePicture(*other);
    ASSERT_EQ(hidden.failure, "");

    // 2,667 touched rows, each a 4 KiB block of its own: some 10 MiB of the 72 MB.
    EXPECT_LT(yardstick.blocks * 512, kFileSize / 4);
    EXPECT_LE(hidden.blocks, yardstick.blocks + yardstick.blocks / 8)
        << tested.name << " allocates " << hidden.blocks << " blocks of 512 bytes, ext4 " << yardstick.blocks;
    EXPECT_TRUE(sameBytes(hidden.cipher, yardstick.cipher));
}

INSTANTIATE_TEST_SUITE_P(FileSystems, SparsePictureHide, ::testing::ValuesIn(kCopyOnWrite),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirelith::testing
