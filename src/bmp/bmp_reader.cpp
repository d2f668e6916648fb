#include "bmp/bmp_reader.h"
#include "base/posix_file.h"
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

constexpr std::size_t kChunkSize = std::size_t{8} << 20;
// bfSize and bfOffBits are 32 bits wide; a larger file cannot be a BMP picture.
constexpr std::uint64_t kMaxFileSize = std::numeric_limits<std::uint32_t>::max();
// Enough for any header, masks and palette in front of the pixels.
constexpr std::size_t kPrefixSize = 64 * 1024;

Error failPath(const std::string& path, const std::string& reason) {
    return Error{path + ": " + reason};
}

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
    return Error{std::string(name) + ": unknown pixel layout"};
}

namespace {

// Reads up to size bytes from the start of fd; fewer when the file is shorter.
Result<std::size_t> readPrefix(int fd, std::uint8_t* into, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, into + got, size - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return Error{errnoText(errno)};
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// An uncompressed 24-bit file kept in its open file; nothing when the file is of another kind.
Result<std::optional<Bitmap>> loadPaged(FileDescriptor& fd, const struct stat& st, const std::string& path) {
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
    std::vector<std::uint8_t> prefix(static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kPrefixSize)));
    Result<std::size_t> got = readPrefix(fd.get(), prefix.data(), prefix.size());
    if (!got) {
        return failPath(path, got.message());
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
    auto paged = std::make_unique<PagedFile>(fd.release(), st);
    return std::optional<Bitmap>(
        Bitmap::fromPagedFile24(std::move(paged), layout.pixelOffset, layout.width, layout.height, layout.topDown));
}

} // namespace

Result<Bitmap> loadBmpFile(const std::string& path, const Pump& pump, LoadMode mode) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.isOpen()) {
        return failPath(path, errnoText(errno));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return failPath(path, errnoText(errno));
    }
    if (S_ISDIR(st.st_mode)) {
        return failPath(path, "is a folder");
    }
    if (!S_ISREG(st.st_mode)) {
        return failPath(path, "not a regular file");
    }
    if (static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) {
        return failPath(path, "file is too large for a BMP picture");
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
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        if (filled > 0 && pump && !pump()) {
            return failPath(path, "cancelled");
        }
        const std::size_t want = std::min(kChunkSize, bytes.size() - filled);
        std::size_t chunk = 0;
        while (chunk < want) {
            const ssize_t got = ::read(fd.get(), bytes.data() + filled + chunk, want - chunk);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return failPath(path, errnoText(errno));
            }
            if (got == 0) {
                break;
            }
            chunk += static_cast<std::size_t>(got);
        }
        filled += chunk;
        if (chunk < want) {
            break;
        }
    }
    bytes.resize(filled);
    return decodeBmp(std::move(bytes), path);
}

} // namespace mirelith
