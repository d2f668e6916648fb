/*
 * Puts a ceiling on what one input can cost, either by reading into a buffer of fixed size or by
 * passing a byte limit down to readToEnd. Descriptor-based reads return errors without a path; the
 * functions that take a path add it.
 */
#include "base/bounded_read.h"
#include "base/posix_io.h"
#include "base/regular_file.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>

namespace mirelith {
namespace {

Error tooLong(std::size_t maxBytes) {
    return Error{"more than " + std::to_string(maxBytes) + " bytes", ErrorKind::Limit};
}

} // namespace

Result<std::string> readAtMost(int fd, std::size_t maxBytes) {
    // The whole bound is allocated before the first read, so memory follows maxBytes, not the
    // input's length.
    std::string bytes(maxBytes, '\0');
    Result<std::size_t> got = readFull(fd, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    if (!got) {
        return got.error();
    }
    bytes.resize(got.value());
    return bytes;
}

Result<std::size_t> readFirstLineInto(int fd, std::span<std::uint8_t> into) {
    std::size_t have = 0;
    while (have < into.size()) {
        Result<std::size_t> got = readSome(fd, into.subspan(have));
        if (!got) {
            return got.error();
        }
        const auto fresh = into.subspan(have, got.value());
        const auto feed = std::find(fresh.begin(), fresh.end(), std::uint8_t{'\n'});
        // Without a line feed, feed is fresh.end() and the whole read counts. With 5 bytes of
        // room, "abcd\n" gives 4, while "abcde" fills into and is refused below.
        have += static_cast<std::size_t>(feed - fresh.begin());
        if (feed != fresh.end() || got.value() == 0) {
            return have;
        }
    }
    return Error{"the first line is longer than " + std::to_string(into.size() - 1) + " bytes", ErrorKind::Limit};
}

Result<std::string> readFirstLine(int fd, std::size_t maxBytes) {
    std::string line(maxBytes + 1, '\0');
    Result<std::size_t> length =
        readFirstLineInto(fd, std::span(reinterpret_cast<std::uint8_t*>(line.data()), line.size()));
    if (!length) {
        return length.error();
    }
    line.resize(length.value());
    return line;
}

Result<FileDescriptor> openForReading(const std::string& path) {
    // With no O_NONBLOCK, opening a FIFO here waits for a writer, unlike openRegularFile.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.isOpen()) {
        return pathError(path, systemError(errno));
    }
    return fd;
}

Result<std::string> readRegularFile(const std::string& path, std::size_t maxBytes) {
    Result<RegularFile> file = openRegularFile(path);
    if (!file) {
        return file.error();
    }
    // A file of exactly maxBytes passes. Files under /proc can report size 0, so the read needs
    // its own bound too.
    if (static_cast<std::uint64_t>(file->about.st_size) > maxBytes) {
        return pathError(path, tooLong(maxBytes));
    }
    // A file that grows after the fstat still stops at the bound.
    Result<std::string> bytes = readToEnd(file->fd.get(), maxBytes);
    if (!bytes) {
        return pathError(path, bytes.error());
    }
    return bytes;
}

} // namespace mirelith
