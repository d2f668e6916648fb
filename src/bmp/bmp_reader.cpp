#include "bmp/bmp_reader.h"
#include "base/file_descriptor.h"
#include "base/posix_io.h"
#include "bmp/bmp_header.h"
#include "bmp/bmp_pixels.h"
#include "bmp/bmp_rle.h"
#include "bmp/paged_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirelith {
namespace {

// bfSize and bfOffBits are 32 bits wide; a larger file cannot be a BMP picture.
constexpr std::uint64_t kMaxFileSize = std::numeric_limits<std::uint32_t>::max();
// Enough for any header, masks and palette in front of the pixels.
constexpr std::size_t kPrefixSize = 64 * 1024;

} // namespace

Result<Bitmap> decodeBmp(std::vector<std::uint8_t> bytes, std::string_view name) {
    Result<BmpLayout> parsed = parseBmpHeader(bytes, name);
    if (!parsed) {
        return parsed.error();
    }
    const BmpLayout& layout = parsed.value();
    const std::int16_t bpp = static_cast<std::int16_t>(layout.bitsPerPixel);
    switch (layout.coding) {
    case PixelCoding::Rgb24:
        // Kept as the file's own bytes so that a save changes only the pixels written.
        return Bitmap::fromRaw24(std::move(bytes), layout.pixelOffset, layout.width, layout.height, layout.topDown);
    case PixelCoding::BitFields:
        return Bitmap::fromColours(layout.width, layout.height, bpp, decodeBitFields(bytes, layout));
    case PixelCoding::Indexed:
        return Bitmap::fromColours(layout.width, layout.height, bpp,
                                   decodeIndexed(bytes, layout, readPalette(bytes, layout)));
    case PixelCoding::Rle8:
    case PixelCoding::Rle4:
        return Bitmap::fromColours(layout.width, layout.height, bpp,
                                   decodeRle(bytes, layout, readPalette(bytes, layout)));
    }
    return pathError(name, "unknown pixel layout", ErrorKind::Format);
}

namespace {

// An uncompressed 24-bit file kept in its open file; nothing when the file is of another kind.
Result<std::optional<Bitmap>> loadPaged(FileDescriptor& fd, const struct stat& st, const std::string& path) {
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
    std::vector<std::uint8_t> prefix(static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kPrefixSize)));
    Result<std::size_t> got = preadFull(fd.get(), prefix, 0);
    if (!got) {
        return pathError(path, got.error());
    }
    prefix.resize(got.value());
    Result<BmpLayout> parsed = parseBmpHeader(prefix, fileSize, path);
    if (!parsed) {
        return parsed.error();
    }
    const BmpLayout& layout = parsed.value();
    if (layout.coding != PixelCoding::Rgb24) {
        return std::optional<Bitmap>();
    }
    auto paged = std::make_unique<PagedFile>(std::move(fd), st);
    return std::optional<Bitmap>(
        Bitmap::fromPagedFile24(std::move(paged), layout.pixelOffset, layout.width, layout.height, layout.topDown));
}

} // namespace

Result<Bitmap> loadBmpFile(const std::string& path, const Pump& pump, LoadMode mode) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.isOpen()) {
        return pathError(path, systemError(errno));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return pathError(path, systemError(errno));
    }
    if (S_ISDIR(st.st_mode)) {
        return pathError(path, "is a folder", ErrorKind::Io);
    }
    if (!S_ISREG(st.st_mode)) {
        return pathError(path, "not a regular file", ErrorKind::Io);
    }
    if (static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) {
        return pathError(path, "file is too large for a BMP picture", ErrorKind::Limit);
    }
    if (mode == LoadMode::Paged) {
        Result<std::optional<Bitmap>> paged = loadPaged(fd, st, path);
        if (!paged) {
            return paged.error();
        }
        if (paged.value()) {
            return std::move(*paged.value());
        }
    }

    // Reads at most the size fstat saw; a file that shrinks meanwhile gives what is left.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    Result<std::size_t> filled = readFull(fd.get(), bytes, pump);
    if (!filled) {
        return pathError(path, filled.error());
    }
    bytes.resize(filled.value());
    return decodeBmp(std::move(bytes), path);
}

} // namespace mirelith
