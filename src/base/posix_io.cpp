#include "base/posix_io.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace mirelith {
namespace {

// In-kernel copies go in larger steps: no buffer of ours holds them.
constexpr std::size_t kCopyStep = kPumpChunk * 8;

// Runs a transfer again while a signal interrupts it before it moves a byte.
template <typename Call> ssize_t untilNotInterrupted(Call call) {
    ssize_t n = 0;
    do {
        n = call();
    } while (n < 0 && errno == EINTR);
    return n;
}

// Moves all of size bytes through step(offset, length), which returns what it moved, 0 at the
// end of a read, or -1 with errno. Returns the bytes moved.
template <typename Step> Result<std::size_t> transferAll(std::size_t size, Step step) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = untilNotInterrupted([&] { return step(done, size - done); });
        if (n < 0) {
            return systemError(errno);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Runs chunk(offset, length) over size bytes in kPumpChunk pieces with the pump between them;
// stops early when a chunk moves less than asked.
template <typename Chunk> Result<std::size_t> inPumpedChunks(std::size_t size, const Pump& pump, Chunk chunk) {
    std::size_t done = 0;
    while (done < size) {
        if (done > 0 && pump && !pump()) {
            return cancelledByPump();
        }
        const std::size_t want = std::min(kPumpChunk, size - done);
        Result<std::size_t> moved = chunk(done, want);
        if (!moved) {
            return moved.error();
        }
        done += moved.value();
        if (moved.value() < want) {
            break;
        }
    }
    return done;
}

// A write that stores nothing without an error would loop for ever; no regular file does that.
Status wroteAll(const Result<std::size_t>& written, std::size_t size) {
    if (!written) {
        return written.error();
    }
    return written.value() == size ? Status() : Status(systemError(EIO));
}

// Copies up to want bytes at offset at, in the kernel until it says it cannot for these files.
// Returns the bytes copied, 0 at the end of from.
Result<std::size_t> copyChunk(int from, int to, std::uint64_t at, std::size_t want, bool& inKernel,
                              std::vector<std::uint8_t>& buffer) {
    if (inKernel) {
        const ssize_t n = untilNotInterrupted([&] {
            loff_t in = static_cast<loff_t>(at), out = static_cast<loff_t>(at);
            return ::copy_file_range(from, &in, to, &out, want, 0);
        });
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) {
            return systemError(errno);
        }
        inKernel = false; // read and write from here on
    }
    buffer.resize(std::min(want, kPumpChunk));
    Result<std::size_t> got = preadFull(from, buffer, at);
    if (!got) {
        return got;
    }
    if (Status put = pwriteFull(to, std::span(buffer).first(got.value()), at); !put) {
        return put.error();
    }
    return got;
}

} // namespace

DataRun nextDataRun(int fd, std::uint64_t at, std::uint64_t limit) {
    const off_t data = ::lseek(fd, static_cast<off_t>(at), SEEK_DATA);
    if (data < 0) {
        // ENXIO: only a hole is left; anything else: no hole support, so copy it all.
        return errno == ENXIO ? DataRun{limit, limit} : DataRun{at, limit};
    }
    const auto start = std::min(static_cast<std::uint64_t>(data), limit);
    const off_t hole = ::lseek(fd, data, SEEK_HOLE);
    const auto end = hole < 0 ? limit : std::min(static_cast<std::uint64_t>(hole), limit);
    return {start, std::max(start, end)};
}

std::string errnoText(int code) {
    return std::generic_category().message(code);
}

Error systemError(int code) {
    return Error{errnoText(code), ErrorKind::Io};
}

Result<std::size_t> readSome(int fd, std::span<std::uint8_t> into) {
    const ssize_t n = untilNotInterrupted([&] { return ::read(fd, into.data(), into.size()); });
    if (n < 0) {
        return systemError(errno);
    }
    return static_cast<std::size_t>(n);
}

Result<std::size_t> readFull(int fd, std::span<std::uint8_t> into, const Pump& pump) {
    return inPumpedChunks(into.size(), pump, [&](std::size_t at, std::size_t length) {
        return transferAll(
            length, [&](std::size_t done, std::size_t left) { return ::read(fd, into.data() + at + done, left); });
    });
}

Result<std::size_t> preadFull(int fd, std::span<std::uint8_t> into, std::uint64_t offset) {
    return transferAll(into.size(), [&](std::size_t done, std::size_t left) {
        return ::pread(fd, into.data() + done, left, static_cast<off_t>(offset + done));
    });
}

Status writeFull(int fd, std::span<const std::uint8_t> data, const Pump& pump) {
    const Result<std::size_t> written = inPumpedChunks(data.size(), pump, [&](std::size_t at, std::size_t length) {
        return transferAll(
            length, [&](std::size_t done, std::size_t left) { return ::write(fd, data.data() + at + done, left); });
    });
    return wroteAll(written, data.size());
}

Status pwriteFull(int fd, std::span<const std::uint8_t> data, std::uint64_t offset) {
    const Result<std::size_t> written = transferAll(data.size(), [&](std::size_t done, std::size_t left) {
        return ::pwrite(fd, data.data() + done, left, static_cast<off_t>(offset + done));
    });
    return wroteAll(written, data.size());
}

Result<std::uint64_t> copyRange(int from, int to, std::uint64_t start, std::uint64_t end, const Pump& pump) {
    bool inKernel = true;
    std::vector<std::uint8_t> buffer;
    std::uint64_t done = start;
    while (done < end) {
        if (done > start && pump && !pump()) {
            return cancelledByPump();
        }
        // Holes are skipped, not written: the copy stays as sparse as the file.
        const DataRun run = nextDataRun(from, done, end);
        if (run.start > done) {
            done = std::min(run.start, done + kCopyStep); // a hole passes in steps too, for the pump
            continue;
        }
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyStep, run.end - run.start));
        Result<std::size_t> copied = copyChunk(from, to, run.start, want, inKernel, buffer);
        if (!copied) {
            return copied.error();
        }
        if (copied.value() == 0) {
            return run.start; // from ended early
        }
        done = run.start + copied.value();
    }
    // A hole at the end is only a length; a file that shrank is not.
    const off_t length = ::lseek(from, 0, SEEK_END);
    if (length >= 0 && static_cast<std::uint64_t>(length) < end) {
        return std::max(start, std::min(done, static_cast<std::uint64_t>(length)));
    }
    return end;
}

Result<std::uint64_t> copyBytes(int from, int to, std::uint64_t size, const Pump& pump) {
    const Result<std::uint64_t> copied = copyRange(from, to, 0, size, pump);
    if (!copied || copied.value() < size) {
        return copied;
    }
    if (::ftruncate(to, static_cast<off_t>(size)) != 0) {
        return systemError(errno);
    }
    return size;
}

Result<std::string> readToEnd(int fd, std::size_t maxBytes) {
    std::string bytes;
    std::uint8_t buffer[1 << 16];
    for (;;) {
        Result<std::size_t> got = readFull(fd, buffer);
        if (!got) {
            return got.error();
        }
        if (got.value() > maxBytes - bytes.size()) {
            return Error{"more than " + std::to_string(maxBytes) + " bytes", ErrorKind::Limit};
        }
        bytes.append(reinterpret_cast<const char*>(buffer), got.value());
        if (got.value() < sizeof buffer) {
            return bytes;
        }
    }
}

} // namespace mirelith
