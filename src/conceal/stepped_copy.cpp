#include "conceal/stepped_copy.h"

#include "base/posix_io.h"
#include "bmp/paged_file.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <vector>

namespace mirelith::conceal {
namespace {

constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;

struct StepCursor {
    std::span<const ValueStep> steps;
    std::size_t next = 0;

    // Whether a step lies in [from, to), the cursor at or past from.
    bool anyBefore(std::uint64_t to) const { return next < steps.size() && stepOffset(steps[next]) < to; }
};

// Copies [from, to) of source through buffer, stepping the values the cursor holds there.
Result<bool> copyStretch(int source, int fd, std::uint64_t from, std::uint64_t to, StepCursor& cursor,
                         std::vector<std::uint8_t>& buffer, const Pump& pump) {
    for (std::uint64_t at = from; at < to;) {
        if (pump && !pump()) {
            return cancelledByPump();
        }
        buffer.resize(static_cast<std::size_t>(std::min(kChunk, to - at)));
        const Result<std::size_t> got = preadFull(source, buffer, at);
        if (!got) {
            return got.error();
        }
        if (got.value() < buffer.size()) {
            return false;
        }
        const std::uint64_t end = at + buffer.size();
        for (; cursor.anyBefore(end); ++cursor.next) {
            const ValueStep step = cursor.steps[cursor.next];
            std::uint8_t& value = buffer[static_cast<std::size_t>(stepOffset(step) - at)];
            value = stepped(value, step);
        }
        if (Status put = pwriteFull(fd, buffer, at); !put) {
            return put.error();
        }
        at = end;
    }
    return true;
}

} // namespace

Status writeSteppedCopy(int source, std::uint64_t size, std::span<const ValueStep> steps, int fd, const Pump& pump) {
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        return systemError(errno);
    }
    StepCursor cursor{steps};
    std::vector<std::uint8_t> buffer;
    for (std::uint64_t at = 0; at < size;) {
        const DataRun run = nextDataRun(source, at, size);
        // A hole is left alone unless a step falls in it; then it is written out like data.
        const std::uint64_t start = cursor.anyBefore(run.start) ? at : run.start;
        const Result<bool> copied = copyStretch(source, fd, start, run.end, cursor, buffer, pump);
        if (!copied) {
            return copied.error();
        }
        if (!copied.value()) {
            return pictureChangedOnDisk();
        }
        at = run.end;
    }
    return Status::ok();
}

} // namespace mirelith::conceal
