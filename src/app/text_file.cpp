/*
 * Reads a whole file through the shared reader, passing kAnySize as limit.
 */
#include "app/text_file.h"

#include "base/posix_io.h"

namespace mirelith::app {

Result<std::string> readTextFile(const std::string& path) {
    return readWholeFile(path, kAnySize);
}

} // namespace mirelith::app
