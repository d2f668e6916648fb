#pragma once

#include "base/pump.h"
#include "base/result.h"
#include "bmp/bitmap.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirelith {

// Decodes a whole BMP file. name prefixes every error message ("<name>: not a BMP file").
// Never allocates more than the file's contents can fill.
Result<Bitmap> decodeBmp(std::vector<std::uint8_t> bytes, std::string_view name);

enum class LoadMode {
    Whole, // read the whole file into memory
    Paged, // an uncompressed 24-bit file stays in its open file, read a page at a time
};

// Reads and decodes the file at path.
Result<Bitmap> loadBmpFile(const std::string& path, const Pump& pump = {}, LoadMode mode = LoadMode::Whole);

} // namespace mirelith
