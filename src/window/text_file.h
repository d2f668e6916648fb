#pragma once

#include "base/result.h"

#include <cstddef>
#include <string>

namespace mirelith {

// The largest text file the plaintext box loads: 1 MiB, a thousand times the longest message
// Hide takes, and little enough to load in a moment.
inline constexpr std::size_t kMaxTextFileBytes = std::size_t{1} << 20;

// Every byte of the file as it is, nothing interpreted. A file over kMaxTextFileBytes, and
// anything but a regular file, is refused before it is read. Errors read "<path>: <reason>".
Result<std::string> readTextFile(const std::string& path);

} // namespace mirelith
