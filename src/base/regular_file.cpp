#include "base/regular_file.h"
#include "base/posix_io.h"

#include <cerrno>

#include <fcntl.h>

namespace mirelith {
namespace {

Error notRegular(const std::string& path) {
    return pathError(path, "not a regular file", ErrorKind::Io);
}

} // namespace

Result<RegularFile> openRegularFile(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO waits until something opens its other end.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat about {};
    if (!fd.isOpen()) {
        const int code = errno;
        // A socket cannot be opened at all; say what it is rather than ENXIO's text.
        if (::stat(path.c_str(), &about) == 0 && !S_ISREG(about.st_mode) && !S_ISDIR(about.st_mode)) {
            return notRegular(path);
        }
        return pathError(path, systemError(code));
    }
    if (::fstat(fd.get(), &about) != 0) {
        return pathError(path, systemError(errno));
    }
    if (S_ISDIR(about.st_mode)) {
        return pathError(path, systemError(EISDIR));
    }
    if (!S_ISREG(about.st_mode)) {
        return notRegular(path);
    }
    // Local file systems ignore O_NONBLOCK on regular files; a FUSE one may act on it.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return pathError(path, systemError(errno));
    }
    return RegularFile{std::move(fd), about};
}

} // namespace mirelith
