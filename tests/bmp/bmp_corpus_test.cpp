// Decodes every file of the BMP Suite copy in tests/data/bmpsuite and compares with its reference
// hashes (the README there tells where each hash comes from).
#include "bitmap_pixels.h"
#include "bmp/bmp_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace mirelith::testing {
namespace {

const std::string kCorpus = MIRELITH_CORPUS_DIR;

// path -> the columns after it.
std::map<std::string, std::vector<std::string>> readTsv(const std::string& name) {
    std::ifstream in(kCorpus + "/" + name);
    std::map<std::string, std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line); // header row
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream cellsIn(line);
        for (std::string cell; std::getline(cellsIn, cell, '\t');) {
            cells.push_back(cell);
        }
        if (!cells.empty()) {
            rows[cells[0]] = std::vector<std::string>(cells.begin() + 1, cells.end());
        }
    }
    return rows;
}

const std::map<std::string, std::vector<std::string>>& refs() {
    static const auto rows = readTsv("REF.tsv"); // reference, rgb_sha256
    return rows;
}

const std::map<std::string, std::vector<std::string>>& manifest() {
    static const auto rows = readTsv("MANIFEST.tsv"); // bpp, width, height, compression, im, rgb_sha256
    return rows;
}

std::string refHash(const std::string& path) {
    return refs().at(path).at(1);
}
std::string manifestHash(const std::string& path) {
    return manifest().at(path).at(5);
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> paths;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(kCorpus + "/" + folder, ec)) {
        if (entry.path().extension() == ".bmp") {
            paths.push_back(folder + "/" + entry.path().filename().string());
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string testName(const std::string& path) {
    std::string name;
    for (const char c : path) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

Result<Bitmap> load(const std::string& path) {
    return loadBmpFile(kCorpus + "/" + path);
}

TEST(BmpCorpus, IsPresentAndListed) {
    ASSERT_FALSE(refs().empty()) << "no REF.tsv under " << kCorpus;
    for (const std::string folder : {"g", "q", "b"}) {
        const std::vector<std::string> files = filesIn(folder);
        EXPECT_FALSE(files.empty()) << folder;
        for (const std::string& path : files) {
            EXPECT_TRUE(manifest().count(path)) << path << " is missing from MANIFEST.tsv";
        }
    }
    // And the other way: a listed file that was dropped from the copy must leave the tables too.
    for (const auto& [path, columns] : manifest()) {
        EXPECT_TRUE(std::filesystem::exists(kCorpus + "/" + path)) << path << " is listed but missing";
    }
    for (const auto& [path, columns] : refs()) {
        EXPECT_TRUE(manifest().count(path)) << path << " is in REF.tsv but not in MANIFEST.tsv";
    }
}

// Good files: exact reference pixels, and the size and depth the header states.
class GoodFile : public ::testing::TestWithParam<std::string> {};

TEST_P(GoodFile, MatchesReferenceAndHeader) {
    const std::string& path = GetParam();
    const Result<Bitmap> picture = load(path);
    ASSERT_TRUE(picture) << picture.message();

    const std::vector<std::string>& row = manifest().at(path);
    EXPECT_EQ(picture->bitsPerPixel(), std::stoi(row.at(0)));
    EXPECT_EQ(picture->width(), std::stoi(row.at(1)));
    EXPECT_EQ(picture->height(), std::abs(std::stoi(row.at(2))));

    // pal8nonsquare's reference picture is resampled to twice its height with smoothing, so its
    // rows are not copies of the file's; ImageMagick's decode of the file itself is the check.
    const std::string expected = path == "g/pal8nonsquare.bmp" ? manifestHash(path) : refHash(path);
    EXPECT_EQ(rgbSha256(picture.value()), expected);
}

INSTANTIATE_TEST_SUITE_P(G, GoodFile, ::testing::ValuesIn(filesIn("g")),
                         [](const auto& info) { return testName(info.param); });

// What each questionable or bad file should give.
enum class Expect {
    Ref,         // REF.tsv's hash for the file
    Manifest,    // ImageMagick's hash for the file
    SameAsRef,   // REF.tsv's hash of `other`
    SameAsIm,    // ImageMagick's hash of `other`
    DecodesOnly, // no hash to compare with; `other` says why
    Fails,       // error "<path>: `other`"
};

struct Case {
    const char* path;
    Expect expect;
    const char* other = "";
};

const Case kCases[] = {
    {"q/pal1huffmsb.bmp", Expect::Fails, "Huffman 1D-compressed BMP files are not supported"},
    {"q/pal1p1.bmp", Expect::Ref},
    {"q/pal2.bmp", Expect::Ref},
    {"q/pal2color.bmp", Expect::Ref},
    // Pixels after the early end of the stream take palette colour 0, as the reference shows.
    {"q/pal4rlecut.bmp", Expect::Ref},
    {"q/pal8rlecut.bmp", Expect::Ref},
    // Skipped pixels: the reference leaves them transparent; palette colour 0 here, as with ImageMagick.
    {"q/pal4rletrns.bmp", Expect::Manifest},
    {"q/pal8rletrns.bmp", Expect::Manifest},
    {"q/pal8offs.bmp", Expect::Ref},
    {"q/pal8os2-hs.bmp", Expect::Ref},
    {"q/pal8os2-sz.bmp", Expect::Ref},
    {"q/pal8os2sp.bmp", Expect::Ref},
    {"q/pal8os2v2-16.bmp", Expect::Ref},
    {"q/pal8os2v2-40sz.bmp", Expect::Ref},
    {"q/pal8os2v2-sz.bmp", Expect::Ref},
    {"q/pal8os2v2.bmp", Expect::Ref},
    {"q/pal8oversizepal.bmp", Expect::Ref},
    {"q/rgb16-231.bmp", Expect::Ref},
    {"q/rgb16-3103.bmp", Expect::Ref},
    {"q/rgb16faketrns.bmp", Expect::Ref},
    {"q/rgb24jpeg.bmp", Expect::Fails, "JPEG-compressed BMP files are not supported"},
    {"q/rgb24largepal.bmp", Expect::Ref},
    {"q/rgb24lprof.bmp", Expect::Ref},
    {"q/rgb24png.bmp", Expect::Fails, "PNG-compressed BMP files are not supported"},
    {"q/rgb24rle24.bmp", Expect::Fails, "RLE24-compressed BMP files are not supported"},
    {"q/rgb32-111110.bmp", Expect::DecodesOnly, "an 11-bit red of 1690 rounds to 211; the 8-bit reference has 210"},
    {"q/rgb32-7187.bmp", Expect::DecodesOnly, "the reference is 16-bit and its listed hash truncates, we round"},
    {"q/rgb32-xbgr.bmp", Expect::Ref},
    {"q/rgb32fakealpha.bmp", Expect::Ref},
    {"q/rgb32h52.bmp", Expect::Ref},
    {"q/rgba16-1924.bmp", Expect::DecodesOnly, "the reference blanks colour where alpha is 0; we keep it"},
    {"q/rgba16-4444.bmp", Expect::DecodesOnly, "the reference blanks colour where alpha is 0; we keep it"},
    // Its colour bits are those of rgb16.bmp; the reference composites the alpha bit on grey.
    {"q/rgba16-5551.bmp", Expect::SameAsRef, "g/rgb16.bmp"},
    // The reference blanks colour where alpha is 0; alpha is dropped here and the colour kept.
    {"q/rgba32-1.bmp", Expect::Manifest},
    {"q/rgba32-2.bmp", Expect::Manifest},
    {"q/rgba32h56.bmp", Expect::Manifest},
    {"q/rgba32-1010102.bmp", Expect::DecodesOnly, "the reference blanks colour where alpha is 0; we keep it"},
    {"q/rgba32-61754.bmp", Expect::DecodesOnly, "the reference is 16-bit and its listed hash truncates, we round"},
    {"q/rgba32-81284.bmp", Expect::DecodesOnly, "the reference is 16-bit and its listed hash truncates, we round"},
    // Same masks as rgba32-2.bmp, given as ALPHABITFIELDS.
    {"q/rgba32abf.bmp", Expect::SameAsIm, "q/rgba32-2.bmp"},
    {"q/rgba64.bmp", Expect::Fails, "64-bit BMP files are not supported"},

    {"b/badbitcount.bmp", Expect::Fails, "bad bits per pixel 30000"},
    // Wrong biSizeImage, densities or bfSize: none of them is needed to decode.
    {"b/badbitssize.bmp", Expect::SameAsRef, "g/pal1.bmp"},
    {"b/baddens1.bmp", Expect::SameAsRef, "g/pal1.bmp"},
    {"b/baddens2.bmp", Expect::SameAsRef, "g/pal1.bmp"},
    {"b/badfilesize.bmp", Expect::SameAsRef, "g/pal1.bmp"},
    {"b/badheadersize.bmp", Expect::Fails, "bad header size 66"},
    // A huge biClrUsed is cut to the entries before the pixel data.
    {"b/badpalettesize.bmp", Expect::SameAsRef, "g/pal8.bmp"},
    {"b/badplanes.bmp", Expect::Fails, "bad number of colour planes 30000"},
    {"b/badrle.bmp", Expect::DecodesOnly, "runs past a row or the picture are cut"},
    {"b/badrle4.bmp", Expect::DecodesOnly, "runs past a row or the picture are cut"},
    {"b/badrle4bis.bmp", Expect::DecodesOnly, "runs past a row or the picture are cut"},
    {"b/badrle4ter.bmp", Expect::DecodesOnly, "runs past a row or the picture are cut"},
    {"b/badrlebis.bmp", Expect::DecodesOnly, "runs past a row or the picture are cut"},
    {"b/badrleter.bmp", Expect::DecodesOnly, "runs past a row or the picture are cut"},
    {"b/badwidth.bmp", Expect::Fails, "bad width -127"},
    {"b/pal8badindex.bmp", Expect::DecodesOnly, "indices past the palette are black"},
    {"b/reallybig.bmp", Expect::Fails, "width 3000000 x height 2000000 is too large"},
    {"b/rgb16-880.bmp", Expect::Ref},
    // Top-down RLE is not allowed, but its rows are plain to read from the top.
    {"b/rletopdown.bmp", Expect::SameAsRef, "g/pal8.bmp"},
    {"b/shortfile.bmp", Expect::Fails, "pixel data is truncated"},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.path;
}

class OddFile : public ::testing::TestWithParam<Case> {};

TEST_P(OddFile, GivesItsExpectedOutcome) {
    const Case& c = GetParam();
    const Result<Bitmap> picture = load(c.path);
    if (c.expect == Expect::Fails) {
        ASSERT_FALSE(picture) << c.path << " decoded";
        EXPECT_EQ(picture.message(), kCorpus + "/" + c.path + ": " + c.other);
        return;
    }
    ASSERT_TRUE(picture) << picture.message();
    const std::string hash = rgbSha256(picture.value());
    switch (c.expect) {
    case Expect::Ref:
        EXPECT_EQ(hash, refHash(c.path));
        break;
    case Expect::Manifest:
        EXPECT_EQ(hash, manifestHash(c.path));
        break;
    case Expect::SameAsRef:
        EXPECT_EQ(hash, refHash(c.other));
        break;
    case Expect::SameAsIm:
        EXPECT_EQ(hash, manifestHash(c.other));
        break;
    case Expect::DecodesOnly:
    case Expect::Fails:
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(QB, OddFile, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return testName(info.param.path); });

TEST(BmpCorpus, EveryOddFileHasAnExpectedOutcome) {
    for (const std::string folder : {"q", "b"}) {
        for (const std::string& path : filesIn(folder)) {
            const bool listed =
                std::any_of(std::begin(kCases), std::end(kCases), [&](const Case& c) { return path == c.path; });
            EXPECT_TRUE(listed) << path;
        }
    }
}

// Any file: a clear error naming it, or a picture whose every pixel survives encode and decode.
class AnyFile : public ::testing::TestWithParam<std::string> {};

TEST_P(AnyFile, FailsCleanlyOrSurvivesReencoding) {
    const std::string path = kCorpus + "/" + GetParam();
    const Result<Bitmap> picture = loadBmpFile(path);
    if (!picture) {
        EXPECT_EQ(picture.message().rfind(path + ": ", 0), 0u) << picture.message();
        EXPECT_GT(picture.message().size(), path.size() + 2);
        return;
    }
    const std::vector<ColorRef> pixels = pixelsOf(picture.value());
    const Result<Bitmap> again = decodeBmp(picture->encode(), "again");
    ASSERT_TRUE(again) << again.message();
    EXPECT_EQ(again->width(), picture->width());
    EXPECT_EQ(again->height(), picture->height());
    EXPECT_EQ(again->bitsPerPixel(), 24);
    EXPECT_TRUE(holds<FileBytes24>(again.value()));
    EXPECT_EQ(pixelsOf(again.value()), pixels);
}

std::vector<std::string> oddFiles() {
    std::vector<std::string> all = filesIn("q");
    const std::vector<std::string> bad = filesIn("b");
    all.insert(all.end(), bad.begin(), bad.end());
    return all;
}

INSTANTIATE_TEST_SUITE_P(QB, AnyFile, ::testing::ValuesIn(oddFiles()),
                         [](const auto& info) { return testName(info.param); });

} // namespace
} // namespace mirelith::testing
