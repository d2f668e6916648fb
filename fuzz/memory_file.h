#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace mirelith::fuzz {

// A file in memory holding bytes, to be named by its /proc path ("/proc/self/fd/N"); -1 when
// one cannot be made. No input touches the disk, and none is left behind by a crash.
inline int memoryFile(const std::vector<std::uint8_t>& bytes) {
    const int fd = ::memfd_create("bmp", MFD_CLOEXEC);
    std::size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return fd;
}

} // namespace mirelith::fuzz
