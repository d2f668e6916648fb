#pragma once

#include "base/pump.h"
#include "base/result.h"
#include "bmp/bitmap.h"
#include "bmp/bmp_header.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirelith {

// The most a decoded picture may cost, the default limit of Qt's own image reader. Nothing past
// it is allocated: such a picture is refused first.
inline constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t{256} << 20;

// How large a picture a caller takes, on top of the reader's own limits. The program takes any
// the reader can; a caller decoding bytes by the million, like a fuzz target, asks for less so
// that each costs little. A file is refused for it only once its headers are known to be sound.
struct DecodeLimits {
    std::uint64_t pixels = kMaxPixels; // width x height
};

// Decodes a whole BMP file. name prefixes every error message ("<name>: not a BMP file").
// Never allocates more than the file's contents can fill, nor more than kMaxDecodedBytes.
Result<Bitmap> decodeBmp(std::vector<std::uint8_t> bytes, std::string_view name, const DecodeLimits& limits = {});

enum class LoadMode {
    Whole, // read the whole file into memory
    Paged, // an uncompressed 24-bit file stays in its open file, read a page at a time
};

// Reads and decodes the file at path. Only a regular file is read: anything else is refused
// before a byte of it is asked for. A picture that is neither paged nor held as its file's bytes
// is decoded only in corner (pixels outside it read as black), and the file is read only as far
// as those pixels need. The picture keeps the file's permission bits as its sourceMode.
Result<Bitmap> loadBmpFile(const std::string& path, const Pump& pump = {}, LoadMode mode = LoadMode::Whole,
                           Corner corner = {}, const DecodeLimits& limits = {});

} // namespace mirelith
