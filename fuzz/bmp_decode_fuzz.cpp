// Any bytes: decoding fails with a message naming the input, or gives a picture whose every pixel
// survives encoding and decoding again. A picture held as its file's bytes writes its pixels
// into those bytes only. The same bytes loaded as a file left paged give the same picture or the
// same error. Pictures past fuzz::inputLimits are refused, by both loads alike.
#include "bitmap_pixels.h"
#include "bmp/bmp_reader.h"
#include "fuzz_check.h"
#include "fuzz_limits.h"
#include "memory_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace mirelith;
using mirelith::testing::holds;
using mirelith::testing::pixelsOf;

void fill(Bitmap& picture, ColorRef colour) {
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        for (std::int32_t x = 0; x < picture.width(); ++x) {
            picture.setPixel(x, y, colour);
        }
    }
}

std::uint32_t readLe32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Painting every pixel black and then white shows which bytes are pixel bytes: exactly three a
// pixel, none before the pixel data offset, and every other byte as the file had it.
void checkPixelBytesOnly(const Bitmap& decoded, const std::vector<std::uint8_t>& input,
                         const std::vector<ColorRef>& pixels) {
    Bitmap painted = decoded;
    fill(painted, makeRgb(0, 0, 0));
    const std::vector<std::uint8_t> black = painted.encode();
    fill(painted, makeRgb(255, 255, 255));
    FUZZ_CHECK(painted.pixel(painted.width() - 1, painted.height() - 1) == makeRgb(255, 255, 255));
    const std::vector<std::uint8_t> white = painted.encode();
    FUZZ_CHECK(black.size() == input.size() && white.size() == input.size());

    const std::size_t pixelOffset = readLe32(input, 10);
    std::size_t pixelBytes = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (black[i] == white[i]) {
            FUZZ_CHECK(black[i] == input[i]);
        } else {
            FUZZ_CHECK(i >= pixelOffset && black[i] == 0 && white[i] == 0xFF);
            ++pixelBytes;
        }
    }
    FUZZ_CHECK(pixelBytes == pixels.size() * 3);

    // Putting the colours back gives the file back.
    std::size_t i = 0;
    for (std::int32_t y = 0; y < painted.height(); ++y) {
        for (std::int32_t x = 0; x < painted.width(); ++x) {
            painted.setPixel(x, y, pixels[i++]);
        }
    }
    FUZZ_CHECK(painted.encode() == input);
}

// pixels and encoded are what the whole load's picture gave, when it loaded.
void checkPagedLoad(const std::vector<std::uint8_t>& input, const Result<Bitmap>& decoded,
                    const std::vector<ColorRef>& pixels, const std::vector<std::uint8_t>& encoded) {
    const int fd = fuzz::memoryFile(input);
    FUZZ_CHECK(fd >= 0);
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const Result<Bitmap> paged = loadBmpFile(path, {}, LoadMode::Paged, {}, fuzz::inputLimits);
    ::close(fd); // a paged picture holds a descriptor of its own
    if (!decoded) {
        FUZZ_CHECK(!paged && paged.message() == path + decoded.message().substr(5));
        return;
    }
    FUZZ_CHECK(paged.isOk());
    FUZZ_CHECK(paged->info() == decoded->info());
    FUZZ_CHECK(pixelsOf(paged.value()) == pixels);
    FUZZ_CHECK(paged->encode() == encoded);
    if (holds<PagedFile24>(paged.value())) {
        checkPixelBytesOnly(paged.value(), input, pixels);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> input(data, data + size);
    const Result<Bitmap> decoded = decodeBmp(input, "input", fuzz::inputLimits);
    if (!decoded) {
        checkPagedLoad(input, decoded, {}, {});
        const std::string& message = decoded.message();
        FUZZ_CHECK(message.rfind("input: ", 0) == 0 && message.size() > 7);
        return 0;
    }
    const Bitmap& picture = decoded.value();
    const std::int16_t bpp = picture.bitsPerPixel();
    FUZZ_CHECK(picture.width() > 0 && picture.height() > 0);
    FUZZ_CHECK(bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32);
    if (const auto* held = std::get_if<FileBytes24>(&picture.storage())) {
        FUZZ_CHECK(bpp == 24 && held->bytes.size() == size);
    }

    const std::vector<ColorRef> pixels = pixelsOf(picture);
    for (ColorRef colour : pixels) {
        FUZZ_CHECK(colour <= 0xFFFFFFu);
    }
    const std::vector<std::uint8_t> encoded = picture.encode();
    FUZZ_CHECK(!encoded.empty());
    if (holds<FileBytes24>(picture)) {
        FUZZ_CHECK(encoded == input);
    }
    checkPagedLoad(input, decoded, pixels, encoded);

    const Result<Bitmap> again = decodeBmp(encoded, "again", fuzz::inputLimits);
    FUZZ_CHECK(again.isOk());
    FUZZ_CHECK(holds<FileBytes24>(again.value()));
    FUZZ_CHECK((again->info() == BitmapInfo{picture.width(), picture.height(), 24}));
    FUZZ_CHECK(pixelsOf(again.value()) == pixels);

    if (holds<FileBytes24>(picture)) {
        checkPixelBytesOnly(picture, input, pixels);
    }
    return 0;
}
