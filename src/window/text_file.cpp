/*
 * Reads a text file whole through readRegularFile, rewording only the over-limit error; other
 * errors pass through unchanged.
 */
#include "window/text_file.h"

#include "base/bounded_read.h"

namespace mirelith {

Result<std::string> readTextFile(const std::string& path) {
    Result<std::string> text = readRegularFile(path, kMaxTextFileBytes);
    if (!text && text.kind() == ErrorKind::Limit) {
        return pathError(path, "larger than 1 MiB, more than the plaintext box loads", ErrorKind::Limit);
    }
    return text;
}

} // namespace mirelith
