// Tiny files that claim huge pictures are refused before anything their size would need is
// allocated: each is read in a child whose address space may grow by only 256 MiB, where a
// buffer for the pictures they claim (0.75 to 6 GiB) cannot be had.
#include "bmp/bmp_reader.h"
#include "bmp_builder.h"
#include "child_process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <sys/mman.h>

namespace mirelith::testing {
namespace {

constexpr rlim_t kHeadroom = rlim_t{256} << 20;

// The child's current address space size in bytes, from /proc.
rlim_t addressSpaceNow() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) {
            return static_cast<rlim_t>(std::stoull(line.substr(7))) * 1024;
        }
    }
    return 0;
}

struct Claim {
    const char* name;
    BmpFields fields;
    const char* error;
};

BmpFields claiming(std::int32_t width, std::int32_t height, std::uint16_t bpp, std::uint32_t compression = 0) {
    BmpFields f;
    f.width = width;
    f.height = height;
    f.bitsPerPixel = bpp;
    f.compression = compression;
    if (bpp <= 8) {
        f.coloursUsed = 1;
        f.palette = {makeRgb(1, 2, 3)};
    }
    f.pixels = {0, 1, 0, 0, 0, 0};
    return f;
}

TEST(AllocationLimit, HugeClaimsInTinyFilesAreRefusedWithoutTheirBuffers) {
    const Claim claims[] = {
        {"two_to_the_31_pixels", claiming(65536, 32768, 24), "width 65536 x height 32768 is too large"},
        {"most_allowed_24_bit", claiming(16384, 16384, 24), "pixel data is truncated"},
        {"most_allowed_32_bit", claiming(16384, 16384, 32), "pixel data is truncated"},
        {"most_allowed_8_bit", claiming(16384, 16384, 8), "pixel data is truncated"},
        {"most_allowed_rle8", claiming(16384, 16384, 8, 1),
         "width 16384 x height 16384 is too large for 6 bytes of RLE data"},
    };
    ASSERT_EQ(buildBmp(claims[0].fields).size(), 60u);
    TempDir dir;
    for (const Claim& claim : claims) {
        SCOPED_TRACE(claim.name);
        const std::vector<std::uint8_t> bytes = buildBmp(claim.fields);
        const std::string path = dir.path(std::string(claim.name) + ".bmp");
        writeBytes(path, bytes);
        const ChildResult child = runInChild(ChildSetup{}, [&] {
            const rlimit limit{addressSpaceNow() + kHeadroom, RLIM_INFINITY};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) {
                return std::string("setrlimit failed");
            }
            // The limit holds: a gigabyte cannot be mapped.
            void* probe =
                ::mmap(nullptr, std::size_t{1} << 30, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (probe != MAP_FAILED) {
                return std::string("limit not in force");
            }
            auto line = [](const Result<Bitmap>& r) { return (r ? std::string("decoded") : r.message()) + "\n"; };
            return line(decodeBmp(bytes, "bytes")) + line(loadBmpFile(path, {}, LoadMode::Whole)) +
                   line(loadBmpFile(path, {}, LoadMode::Paged));
        });
        ASSERT_EQ(child.exitCode, 0) << "signal " << child.signal << "\n" << child.err;
        EXPECT_EQ(child.out, "bytes: " + std::string(claim.error) + "\n" + path + ": " + claim.error + "\n" + path +
                                 ": " + claim.error + "\n");
    }
}

} // namespace
} // namespace mirelith::testing
