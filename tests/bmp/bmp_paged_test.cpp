// A 24-bit picture left in its file must read, write and save exactly like one read whole.
#include "base/file_descriptor.h"
#include "base/posix_io.h"
#include "bitmap_pixels.h"
#include "bmp/bmp_reader.h"
#include "bmp/bmp_writer.h"
#include "bmp/paged_file.h"
#include "bmp_builder.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace mirelith::testing {
namespace {

// Runs a save by each route, whatever file system the test folder is on.
constexpr PagedSaveRoute kRoutes[] = {PagedSaveRoute::Stretch, PagedSaveRoute::Pages};

struct RouteForTest {
    explicit RouteForTest(PagedSaveRoute route) { setPagedSaveRoute(route); }
    ~RouteForTest() { setPagedSaveRoute(PagedSaveRoute::ByFileSystem); }
    RouteForTest(const RouteForTest&) = delete;
    RouteForTest& operator=(const RouteForTest&) = delete;
};

const char* routeName(PagedSaveRoute route) {
    return route == PagedSaveRoute::Stretch ? "stretch" : "pages";
}

ColorRef colourAt(std::int32_t x, std::int32_t y) {
    return makeRgb(static_cast<unsigned>(x * 13 + y), static_cast<unsigned>(y * 7 + 2), static_cast<unsigned>(x ^ y));
}

struct PagedCase {
    const char* name;
    std::int32_t width, height;
    bool topDown;
    std::uint32_t headerSize;
    std::size_t gap;
};

class PagedLoad : public ::testing::TestWithParam<PagedCase> {
protected:
    TempDir dir;
};

TEST_P(PagedLoad, MatchesAWholeLoadPixelForPixelAndByteForByte) {
    const PagedCase& c = GetParam();
    BmpFields f;
    f.headerSize = c.headerSize;
    f.width = c.width;
    f.height = c.topDown ? -c.height : c.height;
    f.gapBeforePixels = c.gap;
    f.trailer = {1, 2, 3};
    f.pixels = packRows(c.width, c.height, 24, colourAt, c.topDown);
    writeBytes(dir.path("in.bmp"), buildBmp(f));

    Result<Bitmap> whole = loadBmpFile(dir.path("in.bmp"), {}, LoadMode::Whole);
    Result<Bitmap> paged = loadBmpFile(dir.path("in.bmp"), {}, LoadMode::Paged);
    ASSERT_TRUE(whole && paged) << (whole ? paged.message() : whole.message());
    ASSERT_TRUE(holds<PagedFile24>(paged.value()));
    EXPECT_EQ(paged->info(), whole->info());
    EXPECT_EQ(pixelsOf(paged.value()), pixelsOf(whole.value()));

    // Writes down the first columns, where a pixel's three bytes may straddle two pages.
    for (Bitmap* picture : {&whole.value(), &paged.value()}) {
        for (std::int32_t x = 0; x < std::min(c.width, 3); ++x) {
            for (std::int32_t y = 0; y < c.height; ++y) {
                picture->setPixel(x, y, picture->pixel(x, y) ^ 0x010101u);
            }
        }
        picture->setPixel(c.width - 1, 0, makeRgb(9, 8, 7));
    }
    EXPECT_EQ(pixelsOf(paged.value()), pixelsOf(whole.value()));
    ASSERT_TRUE(saveBmpFile(whole.value(), dir.path("whole.bmp")));
    for (const PagedSaveRoute route : kRoutes) {
        SCOPED_TRACE(routeName(route));
        const RouteForTest chosen(route);
        ASSERT_TRUE(saveBmpFile(paged.value(), dir.path("paged.bmp")));
        EXPECT_EQ(readBytes(dir.path("paged.bmp")), readBytes(dir.path("whole.bmp")));
    }
    EXPECT_EQ(paged->encode(), readBytes(dir.path("whole.bmp")));
}

// Reveal hints at the pixels it will read; the hint must leave every pixel, and every write, as it was.
TEST_P(PagedLoad, ReadHintsChangeNoPixel) {
    const PagedCase& c = GetParam();
    BmpFields f;
    f.headerSize = c.headerSize;
    f.width = c.width;
    f.height = c.topDown ? -c.height : c.height;
    f.gapBeforePixels = c.gap;
    f.pixels = packRows(c.width, c.height, 24, colourAt, c.topDown);
    writeBytes(dir.path("in.bmp"), buildBmp(f));
    {
        // Out of the kernel's cache where it can be, so the hints ask the disk.
        FileDescriptor fd(::open(dir.path("in.bmp").c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(fd.isOpen());
        ::fdatasync(fd.get());
        ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
    }
    Result<Bitmap> whole = loadBmpFile(dir.path("in.bmp"), {}, LoadMode::Whole);
    Result<Bitmap> paged = loadBmpFile(dir.path("in.bmp"), {}, LoadMode::Paged);
    ASSERT_TRUE(whole && paged);
    ASSERT_TRUE(holds<PagedFile24>(paged.value()));
    const std::int32_t mid = c.height / 2;
    for (Bitmap* picture : {&whole.value(), &paged.value()}) {
        picture->setPixel(0, 0, makeRgb(1, 2, 3));
        picture->setPixel(0, mid, makeRgb(4, 5, 6));
    }
    for (std::int32_t x = -1; x <= std::min(c.width, 3); ++x) {
        paged->willReadColumn(x, -2, c.height + 2);
    }
    paged->willReadColumn(1, mid, mid); // nothing
    EXPECT_EQ(pixelsOf(paged.value()), pixelsOf(whole.value()));
    EXPECT_EQ(paged->encode(), whole->encode());
}

INSTANTIATE_TEST_SUITE_P(Layouts, PagedLoad,
                         ::testing::Values(PagedCase{"tall", 3, 700, false, 40, 0},
                                           PagedCase{"wide", 1001, 4, false, 40, 0},
                                           PagedCase{"top_down_v5", 85, 90, true, 124, 5},
                                           PagedCase{"core_header_gap", 17, 33, false, 12, 250}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PagedLoadKinds, OtherKindsAreReadWhole) {
    Result<Bitmap> picture = loadBmpFile(std::string(MIRELITH_CORPUS_DIR) + "/g/pal8.bmp", {}, LoadMode::Paged);
    ASSERT_TRUE(picture) << picture.message();
    EXPECT_FALSE(holds<PagedFile24>(picture.value()));
    EXPECT_EQ(picture->bitsPerPixel(), 8);
}

TEST(PagedLoadKinds, HeaderErrorsAreTheSame) {
    TempDir dir;
    BmpFields f;
    f.width = 100;
    f.height = 100;
    f.pixels.assign(100, 0); // far too few
    writeBytes(dir.path("short.bmp"), buildBmp(f));
    Result<Bitmap> paged = loadBmpFile(dir.path("short.bmp"), {}, LoadMode::Paged);
    ASSERT_FALSE(paged);
    EXPECT_EQ(paged.message(), dir.path("short.bmp") + ": pixel data is truncated");
}

TEST(PagedLoadKinds, CopiesAreIndependent) {
    TempDir dir;
    writeBytes(dir.path("in.bmp"), makeBmp24(20, 20, colourAt));
    Result<Bitmap> paged = loadBmpFile(dir.path("in.bmp"), {}, LoadMode::Paged);
    ASSERT_TRUE(paged);
    Bitmap copy = paged.value();
    copy.setPixel(0, 0, makeRgb(1, 1, 1));
    EXPECT_EQ(paged->pixel(0, 0), colourAt(0, 0));
    EXPECT_EQ(copy.pixel(0, 0), makeRgb(1, 1, 1));
}

TEST(PagedSave, AFileThatShrankAfterLoadingIsNotSavedTorn) {
    TempDir dir;
    writeBytes(dir.path("in.bmp"), makeBmp24(300, 300, colourAt));
    writeBytes(dir.path("out.bmp"), {'e', 'a', 'r', 'l', 'i', 'e', 'r'});
    Result<Bitmap> paged = loadBmpFile(dir.path("in.bmp"), {}, LoadMode::Paged);
    ASSERT_TRUE(paged);
    paged->setPixel(0, 0, 0);
    ASSERT_EQ(::truncate(dir.path("in.bmp").c_str(), 1000), 0);
    for (const PagedSaveRoute route : kRoutes) {
        SCOPED_TRACE(routeName(route));
        const RouteForTest chosen(route);
        const Status saved = saveBmpFile(paged.value(), dir.path("out.bmp"));
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.message(), dir.path("out.bmp") + ": the picture's file changed on disk after it was loaded");
        EXPECT_EQ(readBytes(dir.path("out.bmp")), (std::vector<std::uint8_t>{'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
    }
}

// A picture with a hole inside, followed by a long hole and a few bytes at the end: the saved copy
// keeps the holes instead of filling them with zeros on disk, and has the touched pixels in them.
class PagedSaveRoutes : public ::testing::TestWithParam<PagedSaveRoute> {
protected:
    const RouteForTest chosen{GetParam()};
};

TEST_P(PagedSaveRoutes, KeepsTheHolesOfASparseFile) {
    constexpr std::uint64_t kHoleEnd = std::uint64_t{256} << 20;
    const std::vector<std::uint8_t> tail = {'e', 'n', 'd'};
    TempDir dir;
    writeBytes(dir.path("dense.bmp"), makeBmp24(100, 100, colourAt));
    writeBytes(dir.path("sparse.bmp"), makeBmp24(100, 100, colourAt));
    // Some rows in the middle are a hole as well, zeros in the dense file.
    constexpr off_t kInnerHole = 4096, kInnerHoleLength = 4 * 4096;
    {
        FileDescriptor fd(::open(dir.path("dense.bmp").c_str(), O_WRONLY));
        ASSERT_TRUE(fd.isOpen());
        ASSERT_TRUE(pwriteFull(fd.get(), std::vector<std::uint8_t>(kInnerHoleLength, 0), kInnerHole));
    }
    {
        FileDescriptor fd(::open(dir.path("sparse.bmp").c_str(), O_WRONLY));
        ASSERT_TRUE(fd.isOpen());
        ASSERT_EQ(::fallocate(fd.get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, kInnerHole, kInnerHoleLength), 0);
        ASSERT_TRUE(pwriteFull(fd.get(), tail, kHoleEnd));
    }
    Result<Bitmap> dense = loadBmpFile(dir.path("dense.bmp"), {}, LoadMode::Whole);
    Result<Bitmap> sparse = loadBmpFile(dir.path("sparse.bmp"), {}, LoadMode::Paged);
    ASSERT_TRUE(dense && sparse) << (dense ? sparse.message() : dense.message());
    ASSERT_TRUE(holds<PagedFile24>(sparse.value()));
    for (Bitmap* picture : {&dense.value(), &sparse.value()}) {
        for (std::int32_t y = 0; y < 100; ++y) {
            picture->setPixel(0, y, picture->pixel(0, y) ^ 0x010001u);
        }
    }
    ASSERT_TRUE(saveBmpFile(dense.value(), dir.path("dense_out.bmp")));
    ASSERT_TRUE(saveBmpFile(sparse.value(), dir.path("sparse_out.bmp")));

    const std::vector<std::uint8_t> picture = readBytes(dir.path("dense_out.bmp"));
    FileDescriptor out(::open(dir.path("sparse_out.bmp").c_str(), O_RDONLY));
    ASSERT_TRUE(out.isOpen());
    struct stat st {};
    ASSERT_EQ(::fstat(out.get(), &st), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), kHoleEnd + tail.size());
    EXPECT_LT(static_cast<std::uint64_t>(st.st_blocks) * 512, std::uint64_t{1} << 20);
    // Whatever lies between the picture and the tail reads as zeros; the rest is compared here.
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    std::vector<std::uint8_t> head(kMiB), end(tail.size());
    ASSERT_TRUE(preadFull(out.get(), head, 0));
    ASSERT_TRUE(preadFull(out.get(), end, kHoleEnd));
    std::vector<std::uint8_t> expected = picture;
    expected.resize(kMiB, 0);
    EXPECT_EQ(head, expected);
    EXPECT_EQ(end, tail);
    const off_t data = ::lseek(out.get(), static_cast<off_t>(kMiB), SEEK_DATA);
    EXPECT_GE(static_cast<std::uint64_t>(data), kHoleEnd & ~std::uint64_t{0xFFFF});
}

INSTANTIATE_TEST_SUITE_P(Routes, PagedSaveRoutes, ::testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(routeName(info.param)); });

// The save copies a paged picture's file in 64 MiB steps with the pump between them, so this one
// is a little larger than a step: a header with no pixel bytes written, the rest a hole.
class PagedSaveOfAChangedFile : public ::testing::TestWithParam<PagedSaveRoute> {
protected:
    const RouteForTest chosen{GetParam()};
    static constexpr std::int32_t kWidth = 4096;
    static constexpr std::int32_t kHeight = 5462;
    static constexpr std::uint64_t kFileSize = 54 + std::uint64_t{kWidth} * 3 * kHeight;
    static_assert(kFileSize > (std::uint64_t{64} << 20));

    void SetUp() override {
        BmpFields f;
        f.width = kWidth;
        f.height = kHeight;
        f.fileSize = static_cast<std::uint32_t>(kFileSize);
        writeBytes(source, buildBmp(f));
        ASSERT_EQ(::truncate(source.c_str(), static_cast<off_t>(kFileSize)), 0);
        writeBytes(target, kEarlier);
        Result<Bitmap> loaded = loadBmpFile(source, {}, LoadMode::Paged);
        ASSERT_TRUE(loaded) << loaded.message();
        ASSERT_TRUE(holds<PagedFile24>(loaded.value()));
        picture = std::move(loaded).value();
        picture.setPixel(0, 0, makeRgb(1, 2, 3));
    }

    // Writes over the source's last bytes, past what the first step copies, and makes it a byte
    // longer so the change shows even where timestamps are coarse.
    void change() const {
        const std::vector<std::uint8_t> tail(100, 0xEE);
        FileDescriptor fd(::open(source.c_str(), O_WRONLY));
        ASSERT_TRUE(fd.isOpen());
        ASSERT_TRUE(pwriteFull(fd.get(), tail, kFileSize - tail.size()));
        ASSERT_TRUE(pwriteFull(fd.get(), std::span(tail).first(1), kFileSize));
    }

    void expectRefused(const Status& saved) const {
        ASSERT_FALSE(saved) << "saved";
        EXPECT_EQ(saved.message(), target + ": the picture's file changed on disk after it was loaded");
        EXPECT_EQ(saved.kind(), ErrorKind::ChangedOnDisk);
        EXPECT_EQ(readBytes(target), kEarlier);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
    }

    const std::vector<std::uint8_t> kEarlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    TempDir dir;
    const std::string source = dir.path("in.bmp");
    const std::string target = dir.path("out.bmp");
    Bitmap picture;
};

// Refused before the copy starts: a pump that would stop it is never asked.
TEST_P(PagedSaveOfAChangedFile, ChangedBeforeTheSaveIsRefusedUncopied) {
    change();
    int pumps = 0;
    expectRefused(saveBmpFile(picture, target, [&] {
        ++pumps;
        return false;
    }));
    EXPECT_EQ(pumps, 0);
}

// The pump runs between copy steps, after some of the file is in the new one.
TEST_P(PagedSaveOfAChangedFile, ChangedDuringTheCopyIsRefused) {
    int pumps = 0;
    expectRefused(saveBmpFile(picture, target, [&] {
        if (pumps++ == 0) {
            change();
        }
        return true;
    }));
    EXPECT_GE(pumps, 1);
}

INSTANTIATE_TEST_SUITE_P(Routes, PagedSaveOfAChangedFile, ::testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(routeName(info.param)); });

} // namespace
} // namespace mirelith::testing
