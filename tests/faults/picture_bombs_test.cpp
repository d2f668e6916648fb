// Files whose headers claim more than their pixels are worth: pictures whose colours would pass
// 256 MiB, and small pictures at the start of huge sparse files. Each runs in a child whose
// address space may grow only by a bound, so reading or decoding more than the pixels need
// ends the child instead of passing.
#include "bmp/bmp_reader.h"
#include "bmp_builder.h"
#include "child_process.h"
#include "sanitizers.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace mirelith::testing {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kFourGiB = std::uint64_t{4} << 30;

// The value of one line ("VmSize:", "rchar:") of a /proc/self file, as a number.
std::uint64_t procValue(const char* file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::stoull(line.substr(key.size()));
        }
    }
    return 0;
}

std::uint64_t addressSpaceNow() {
    return procValue("/proc/self/status", "VmSize:") * 1024;
}

// Bytes this process has read through read(2) and its kin.
std::uint64_t bytesReadSoFar() {
    return procValue("/proc/self/io", "rchar:");
}

// The headers of a width x height picture, with a grey palette when it has one; the file is
// then made size bytes long, the pixels reading as zero bytes.
std::vector<std::uint8_t> claim(std::int32_t width, std::int32_t height, std::uint16_t bpp,
                                std::uint32_t compression = 0) {
    BmpFields f;
    f.width = width;
    f.height = height;
    f.bitsPerPixel = bpp;
    f.compression = compression;
    if (bpp <= 8) {
        for (unsigned i = 0; i < (1u << bpp); ++i) {
            f.palette.push_back(makeRgb(i + 9, i + 9, i + 9));
        }
    }
    return buildBmp(f);
}

void writeSparse(const std::string& path, const std::vector<std::uint8_t>& head, std::uint64_t size) {
    writeBytes(path, head);
    if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0) {
        throw std::runtime_error("truncate failed for " + path);
    }
}

// RLE8 rows of 255-pixel runs, each row ended: every pixel painted by 2 MiB of stream.
std::vector<std::uint8_t> paintedRle8(std::int32_t side) {
    std::vector<std::uint8_t> file = claim(side, side, 8, 1);
    for (std::int32_t y = 0; y < side; ++y) {
        for (std::int32_t run = 0; run < side / 255 + 1; ++run) {
            file.insert(file.end(), {255, 1});
        }
        file.insert(file.end(), {0, 0});
    }
    return file;
}

struct Bomb {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* header;    // what info prints of it before the capacity
    const char* loadError; // what a whole decode says; "" when it decodes
};

const Bomb kBombs[] = {
    {"rle8_painting_2_to_the_28_pixels", [](const std::string& path) { writeBytes(path, paintedRle8(16384)); },
     "width: 16384\nheight: 16384\nbits per pixel: 8\n",
     "width 16384 x height 16384 is too large to decode (1024 MiB; the limit is 256 MiB)"},
    {"rle8_stream_of_zeros",
     [](const std::string& path) { writeSparse(path, claim(16384, 16384, 8, 1), 1078 + 2 * kMiB); },
     "width: 16384\nheight: 16384\nbits per pixel: 8\n",
     "width 16384 x height 16384 is too large to decode (1024 MiB; the limit is 256 MiB)"},
    {"1_bit_2_to_the_28_pixels",
     [](const std::string& path) { writeSparse(path, claim(16384, 16384, 1), 62 + 2048 * 16384); },
     "width: 16384\nheight: 16384\nbits per pixel: 1\n",
     "width 16384 x height 16384 is too large to decode (1024 MiB; the limit is 256 MiB)"},
    {"32_bit_one_row_past_the_limit",
     [](const std::string& path) { writeSparse(path, claim(8192, 8193, 32), 54 + std::uint64_t{8192} * 4 * 8193); },
     "width: 8192\nheight: 8193\nbits per pixel: 32\n",
     "width 8192 x height 8193 is too large to decode (257 MiB; the limit is 256 MiB)"},
    // 256 MiB of colours exactly: decoded, with no room for a copy of the file's 64 MiB.
    {"8_bit_at_the_limit", [](const std::string& path) { writeSparse(path, claim(8192, 8192, 8), 1078 + 8192 * 8192); },
     "width: 8192\nheight: 8192\nbits per pixel: 8\n", ""},
    {"8_bit_100x100_in_4_GiB", [](const std::string& path) { writeSparse(path, claim(100, 100, 8), kFourGiB - 4096); },
     "width: 100\nheight: 100\nbits per pixel: 8\n", ""},
};

// Loads a bomb whole and paged in a child that may grow by only 256 MiB and a little: a refusal
// must come before the colours are allocated, a decode must not hold the file's bytes as well.
TEST(PictureBomb, ADecodeNeverCostsMoreThan256MiB) {
    TempDir dir;
    for (const Bomb& bomb : kBombs) {
        SCOPED_TRACE(bomb.name);
        const std::string path = dir.path(std::string(bomb.name) + ".bmp");
        bomb.make(path);
        const ChildResult child = runInChild(ChildSetup{}, [&] {
            const rlimit limit{addressSpaceNow() + 288 * kMiB, RLIM_INFINITY};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) {
                return std::string("setrlimit failed");
            }
            std::string out;
            for (const LoadMode mode : {LoadMode::Whole, LoadMode::Paged}) {
                const Result<Bitmap> loaded = loadBmpFile(path, {}, mode);
                out += (loaded ? "decoded " + std::to_string(loaded->pixel(0, 0)) : loaded.message()) + "\n";
            }
            return out;
        });
        EXPECT_EQ(child.exitCode, 0) << "signal " << child.signal << "\n" << child.err;
        const std::string expected =
            *bomb.loadError == '\0' ? "decoded " + std::to_string(makeRgb(9, 9, 9)) : path + ": " + bomb.loadError;
        EXPECT_EQ(child.out, expected + "\n" + expected + "\n");
    }
}

struct SparseCase {
    const char* name;
    std::vector<std::uint8_t> head;
    LoadMode mode;
    Corner corner;
    ColorRef topLeft;
    std::string error; // less its path; "" when the file loads
};

// A 100 x 100 picture at the start of a 4 GiB sparse file is read only as far as its pixels: no
// more than 256 KiB come through read(2), and the child could not hold the file anyway.
TEST(PictureBomb, ASmallPictureInAHugeFileReadsOnlyItsPixels) {
    const ColorRef grey = makeRgb(9, 9, 9);
    const SparseCase cases[] = {
        {"8_bit_whole", claim(100, 100, 8), LoadMode::Whole, {}, grey, ""},
        {"8_bit_paged", claim(100, 100, 8), LoadMode::Paged, {}, grey, ""},
        {"8_bit_header_corner", claim(100, 100, 8), LoadMode::Paged, {19, 19}, grey, ""},
        {"rle8_paged", claim(100, 100, 8, 1), LoadMode::Paged, {}, grey, ""},
        {"24_bit_paged", claim(100, 100, 24), LoadMode::Paged, {}, 0, ""},
        {"24_bit_whole",
         claim(100, 100, 24),
         LoadMode::Whole,
         {},
         0,
         "a file of 4096 MiB is too large to read whole (the limit is 256 MiB)"},
    };
    TempDir dir;
    for (const SparseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path(std::string(c.name) + ".bmp");
        writeSparse(path, c.head, kFourGiB - 4096);
        const ChildResult child = runInChild(ChildSetup{}, [&] {
            const rlimit limit{addressSpaceNow() + 256 * kMiB, RLIM_INFINITY};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) {
                return std::string("setrlimit failed");
            }
            const std::uint64_t before = bytesReadSoFar();
            const Result<Bitmap> loaded = loadBmpFile(path, {}, c.mode, c.corner);
            const std::uint64_t read = bytesReadSoFar() - before;
            const std::string result = loaded ? std::to_string(loaded->pixel(0, 0)) : loaded.message();
            return result + "\n" + (read <= 256 * 1024 ? "small read" : std::to_string(read) + " bytes read");
        });
        EXPECT_EQ(child.exitCode, 0) << "signal " << child.signal << "\n" << child.err;
        const std::string result = c.error.empty() ? std::to_string(c.topLeft) : path + ": " + c.error;
        EXPECT_EQ(child.out, result + "\nsmall read");
    }
}

} // namespace
} // namespace mirelith::testing

namespace mirelith::testing {
namespace {

// The command-line tool on each bomb, in a process that may map 64 MiB in all where only the
// header is needed (info; Hide, which refuses a picture that is not 24-bit, in its own order of
// checks), and 288 MiB for Reveal, which decodes the picture.
TEST(PictureBomb, TheCommandLineReadsOnlyWhatEachCommandNeeds) {
#if MIRELITH_ASAN
    GTEST_SKIP() << "the address sanitizer's own mappings do not fit such limits";
#endif
    TempDir dir;
    writeBytes(dir.path("hi.txt"), {'H', 'I'});
    writeBytes(dir.path("long.txt"), std::vector<std::uint8_t>(994, 'a'));
    writeBytes(dir.path("empty.txt"), {});
    for (const Bomb& bomb : kBombs) {
        SCOPED_TRACE(bomb.name);
        const std::string name = std::string(bomb.name) + ".bmp";
        bomb.make(dir.path(name));
        struct Run {
            std::vector<std::string> args;
            rlim_t limit;
            int exitCode;
            std::string out;
            std::string err;
        };
        const std::string revealed =
            *bomb.loadError == '\0' ? "BITMAP DOES NOT CONTAIN MESSAGE" : name + ": " + bomb.loadError;
        const Run runs[] = {
            {{"info", name},
             64 * kMiB,
             0,
             std::string(bomb.header) +
                 "capacity: 0 characters (only 24-bit images can carry a message)\nmessage: none\n",
             ""},
            {{"hide", name, "hi.txt"}, 64 * kMiB, 1, "", "mirelith-cli: BITMAP NOT 24 BIT\n"},
            {{"hide", name, "long.txt"}, 64 * kMiB, 1, "", "mirelith-cli: TEXT FILE TO LARGE\n"},
            {{"hide", name, "empty.txt"}, 64 * kMiB, 1, "", "mirelith-cli: Plaintext File Not Selected\n"},
            {{"reveal", name}, 288 * kMiB, 1, "", "mirelith-cli: " + revealed + "\n"},
        };
        for (const Run& run : runs) {
            SCOPED_TRACE(run.args[0] + " " + run.args.back());
            ChildSetup setup;
            setup.addressSpaceLimit = run.limit;
            const ChildResult child = runProgram(MIRELITH_CLI, run.args, {}, dir.root(), setup);
            EXPECT_EQ(child.signal, 0);
            EXPECT_EQ(child.exitCode, run.exitCode);
            EXPECT_EQ(child.out, run.out);
            EXPECT_EQ(child.err, run.err);
        }
    }
    EXPECT_EQ(dir.entries().size(), std::size(kBombs) + 3) << "nothing written";
}

} // namespace
} // namespace mirelith::testing
