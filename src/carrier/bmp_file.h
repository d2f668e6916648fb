#pragma once

#include "bitmap.h"
#include "result.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mirelith {

// Called between chunks of a long read or write so a window can answer; returning false
// stops the work (the program is ending).
using Pump = std::function<bool()>;

// Decodes a whole BMP file. name prefixes every error message ("<name>: not a BMP file").
// Never allocates more than the file's contents can fill.
Result<Bitmap> decodeBmp(std::vector<std::uint8_t> bytes, std::string_view name);

enum class LoadMode {
    Whole, // read the whole file into memory
    Paged, // an uncompressed 24-bit file stays in its open file, read a page at a time
};

// Reads and decodes the file at path.
Result<Bitmap> loadBmpFile(const std::string& path, const Pump& pump = {}, LoadMode mode = LoadMode::Whole);

// Writes the picture to path atomically: a temporary file in the same folder, flushed, then
// renamed over path. On failure the earlier file at path is intact and no temporary is left.
Status saveBmpFile(const Bitmap& picture, const std::string& path, const Pump& pump = {});

} // namespace mirelith
