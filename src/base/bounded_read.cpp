#include "base/bounded_read.h"
#include "base/posix_io.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirelith {
namespace {

Error tooLong(std::size_t maxBytes) {
    return Error{"more than " + std::to_string(maxBytes) + " bytes", ErrorKind::Limit};
}

} // namespace

Result<std::string> readAtMost(int fd, std::size_t maxBytes) {
    std::string bytes(maxBytes, '\0');
    Result<std::size_t> got = readFull(fd, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    if (!got) {
        return got.error();
    }
    bytes.resize(got.value());
    return bytes;
}

Result<std::string> readFirstLine(int fd, std::size_t maxBytes) {
    std::string line;
    std::uint8_t buffer[512];
    for (;;) {
        const std::size_t want = std::min(sizeof buffer, maxBytes + 1 - line.size());
        Result<std::size_t> got = readSome(fd, std::span(buffer, want));
        if (!got) {
            return got.error();
        }
        if (got.value() == 0) {
            return line;
        }
        const void* feed = std::memchr(buffer, '\n', got.value());
        const std::size_t take =
            feed ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(feed) - buffer) : got.value();
        line.append(reinterpret_cast<const char*>(buffer), take);
        if (line.size() > maxBytes) {
            return tooLong(maxBytes);
        }
        if (feed) {
            return line;
        }
    }
}

Result<FileDescriptor> openForReading(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.isOpen()) {
        return pathError(path, systemError(errno));
    }
    return fd;
}

Result<std::string> readRegularFile(const std::string& path, std::size_t maxBytes) {
    // Without O_NONBLOCK, opening a FIFO waits until something opens its other end.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.isOpen()) {
        return pathError(path, systemError(errno));
    }
    struct stat about {};
    if (::fstat(fd.get(), &about) != 0) {
        return pathError(path, systemError(errno));
    }
    if (S_ISDIR(about.st_mode)) {
        return pathError(path, systemError(EISDIR));
    }
    if (!S_ISREG(about.st_mode)) {
        return pathError(path, "not a regular file", ErrorKind::Other);
    }
    if (static_cast<std::uint64_t>(about.st_size) > maxBytes) {
        return pathError(path, tooLong(maxBytes));
    }
    // Local file systems ignore O_NONBLOCK on regular files; a FUSE one may act on it.
    if (::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) {
        return pathError(path, systemError(errno));
    }
    // A file that grows after the fstat still stops at the bound.
    Result<std::string> bytes = readToEnd(fd.get(), maxBytes);
    if (!bytes) {
        return pathError(path, bytes.error());
    }
    return bytes;
}

} // namespace mirelith
