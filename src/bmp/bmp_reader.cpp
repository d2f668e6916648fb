#include "bmp/bmp_reader.h"
#include "base/file_descriptor.h"
#include "base/posix_io.h"
#include "base/regular_file.h"
#include "bmp/bmp_header.h"
#include "bmp/bmp_pixels.h"
#include "bmp/bmp_rle.h"
#include "bmp/byte_source.h"
#include "bmp/paged_file.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include <sys/stat.h>

namespace mirelith {
namespace {

// bfSize and bfOffBits are 32 bits wide; a larger file cannot be a BMP picture.
constexpr std::uint64_t kMaxFileSize = std::numeric_limits<std::uint32_t>::max();
// Enough for the largest header, its masks and a palette of 256 entries (1178 bytes).
constexpr std::size_t kPrefixSize = 4096;

// Rounded up, so a cost just past the limit never reads as the limit itself.
std::string mebibytes(std::uint64_t bytes) {
    return std::to_string((bytes + (std::uint64_t{1} << 20) - 1) >> 20) + " MiB";
}

// Checked once the headers are known to be sound, so that a bad file still says what is wrong
// with it.
Status checkLimits(const BmpLayout& layout, const DecodeLimits& limits, std::string_view name) {
    const std::uint64_t pixels =
        std::uint64_t{static_cast<std::uint32_t>(layout.width)} * static_cast<std::uint32_t>(layout.height);
    if (pixels > limits.pixels) {
        return pathError(name,
                         "width " + std::to_string(layout.width) + " x height " + std::to_string(layout.height) +
                             " is too large (the limit is " + std::to_string(limits.pixels) + " pixels)",
                         ErrorKind::Limit);
    }
    return {};
}

// The colours of the corner of a picture of any kind but uncompressed 24-bit, refused before
// anything is allocated when they would cost more than kMaxDecodedBytes.
Result<Bitmap> decodeColours(ByteSource& file, std::span<const std::uint8_t> headers, const BmpLayout& layout,
                             Corner corner, std::string_view name) {
    corner.columns = std::clamp(corner.columns, 0, layout.width);
    corner.rows = std::clamp(corner.rows, 0, layout.height);
    const std::uint64_t cost = std::uint64_t{static_cast<std::uint32_t>(corner.columns)} *
                               static_cast<std::uint32_t>(corner.rows) * sizeof(ColorRef);
    if (cost > kMaxDecodedBytes) {
        return pathError(name,
                         "width " + std::to_string(corner.columns) + " x height " + std::to_string(corner.rows) +
                             " is too large to decode (" + mebibytes(cost) + "; the limit is " +
                             mebibytes(kMaxDecodedBytes) + ")",
                         ErrorKind::Limit);
    }
    Result<std::vector<ColorRef>> colours = [&]() -> Result<std::vector<ColorRef>> {
        if (layout.coding == PixelCoding::BitFields) {
            return decodeBitFields(file, layout, corner);
        }
        if (layout.coding == PixelCoding::Indexed) {
            return decodeIndexed(file, layout, corner, readPalette(headers, layout));
        }
        return decodeRle(file, layout, corner, readPalette(headers, layout));
    }();
    if (!colours) {
        return pathError(name, colours.error());
    }
    return Bitmap::fromCorner(layout.width, layout.height, static_cast<std::int16_t>(layout.bitsPerPixel), corner,
                              std::move(colours).value());
}

// The picture file at path, open for reading, with what fstat said of it.
Result<RegularFile> openPicture(const std::string& path) {
    Result<RegularFile> file = openRegularFile(path);
    if (file && static_cast<std::uint64_t>(file->about.st_size) > kMaxFileSize) {
        return pathError(path, "file is too large for a BMP picture", ErrorKind::Limit);
    }
    return file;
}

// An uncompressed 24-bit file held as its own bytes, read whole.
Result<Bitmap> loadWhole24(FileDescriptor& fd, const struct stat& st, const std::string& path, const Pump& pump) {
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > kMaxDecodedBytes) {
        return pathError(path,
                         "a file of " + mebibytes(size) + " is too large to read whole (the limit is " +
                             mebibytes(kMaxDecodedBytes) + ")",
                         ErrorKind::Limit);
    }
    // Reads at most the size fstat saw; a file that shrinks meanwhile gives what is left.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    Result<std::size_t> filled = readFull(fd.get(), bytes, pump);
    if (!filled) {
        return pathError(path, filled.error());
    }
    bytes.resize(filled.value());
    return decodeBmp(std::move(bytes), path);
}

// The picture in an opened file; see loadBmpFile.
Result<Bitmap> loadOpened(RegularFile& opened, const std::string& path, const Pump& pump, LoadMode mode, Corner corner,
                          const DecodeLimits& limits) {
    FileDescriptor& fd = opened.fd;
    const struct stat& st = opened.about;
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
    if (Status within = checkLimits(layout, limits, path); !within) {
        return within.error();
    }
    if (layout.coding != PixelCoding::Rgb24) {
        ByteSource source(fd.get(), fileSize, pump);
        return decodeColours(source, prefix, layout, corner, path);
    }
    if (mode == LoadMode::Whole) {
        return loadWhole24(fd, st, path, pump);
    }
    auto paged = std::make_unique<PagedFile>(std::move(fd), st);
    return Bitmap::fromPagedFile24(std::move(paged), layout.pixelOffset, layout.width, layout.height, layout.topDown);
}

} // namespace

Result<Bitmap> decodeBmp(std::vector<std::uint8_t> bytes, std::string_view name, const DecodeLimits& limits) {
    Result<BmpLayout> parsed = parseBmpHeader(bytes, name);
    if (!parsed) {
        return parsed.error();
    }
    const BmpLayout& layout = parsed.value();
    if (Status within = checkLimits(layout, limits, name); !within) {
        return within.error();
    }
    if (layout.coding == PixelCoding::Rgb24) {
        // Kept as the file's own bytes so that a save changes only the pixels written.
        return Bitmap::fromRaw24(std::move(bytes), layout.pixelOffset, layout.width, layout.height, layout.topDown);
    }
    ByteSource source(bytes);
    return decodeColours(source, bytes, layout, Corner{}, name);
}

Result<Bitmap> loadBmpFile(const std::string& path, const Pump& pump, LoadMode mode, Corner corner,
                           const DecodeLimits& limits) {
    Result<RegularFile> opened = openPicture(path);
    if (!opened) {
        return opened.error();
    }
    Result<Bitmap> loaded = loadOpened(opened.value(), path, pump, mode, corner, limits);
    if (loaded) {
        loaded->setSourceMode(opened->about.st_mode);
    }
    return loaded;
}

} // namespace mirelith
