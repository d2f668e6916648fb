#include "bmp/bmp_writer.h"
#include "base/atomic_file.h"
#include "base/posix_io.h"
#include "bmp/paged_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <span>
#include <sys/vfs.h>
#include <unistd.h>
#include <variant>
#include <vector>

namespace mirelith {
namespace {

struct DirtyPage {
    std::uint64_t at;
    const std::uint8_t* data;
    std::size_t length;
};

constexpr std::uint64_t kBlock = 4096;

// Writes the dirty pages within [start, end) over buffer, which holds the file from start on.
void patch(std::span<std::uint8_t> buffer, std::uint64_t start, const std::vector<DirtyPage>& pages) {
    const std::uint64_t end = start + buffer.size();
    for (const DirtyPage& page : pages) {
        const std::uint64_t from = std::max(page.at, start), to = std::min(page.at + page.length, end);
        if (from < to) {
            std::memcpy(buffer.data() + (from - start), page.data + (from - page.at), to - from);
        }
    }
}

// Writes [start, end) of the source with its dirty pages applied, front to back: one sequential
// write costs less than copying on write block by block where the file system shares extents.
// Holes stay holes but for the dirty pages in them. Returns false when the source ended early.
Result<bool> writeSpan(const PagedFile& source, int fd, std::uint64_t start, std::uint64_t end,
                       const std::vector<DirtyPage>& pages, const Pump& pump) {
    std::vector<std::uint8_t> buffer;
    for (std::uint64_t at = start; at < end;) {
        if (at > start && pump && !pump()) {
            return cancelledByPump();
        }
        const DataRun run = nextDataRun(source.fd(), at, end);
        if (run.start > at) {
            for (const DirtyPage& page : pages) {
                if (page.at + page.length > at && page.at < run.start) {
                    if (Status put = pwriteFull(fd, std::span(page.data, page.length), page.at); !put) {
                        return put.error();
                    }
                }
            }
            at = run.start;
            continue;
        }
        buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kPumpChunk, run.end - at)));
        const Result<std::size_t> got = preadFull(source.fd(), buffer, at);
        if (!got) {
            return got.error();
        }
        if (buffer.empty() || got.value() < buffer.size()) {
            return false;
        }
        patch(buffer, at, pages);
        if (Status put = pwriteFull(fd, buffer, at); !put) {
            return put.error();
        }
        at += buffer.size();
    }
    return true;
}

// File systems whose copies share extents, so each block written later is copied on write: there
// a sequential write of the touched stretch costs less than the scattered pages (measured in
// bench/hide_floor.md). Elsewhere the copy already wrote every block and the pages go over it.
std::atomic<PagedSaveRoute> pagedSaveRoute{PagedSaveRoute::ByFileSystem};

bool sharesCopiedExtents(int fd) {
    if (pagedSaveRoute.load() != PagedSaveRoute::ByFileSystem) {
        return pagedSaveRoute.load() == PagedSaveRoute::Stretch;
    }
    constexpr long kXfs = 0x58465342, kBtrfs = 0x9123683e;
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && (fs.f_type == kXfs || fs.f_type == kBtrfs);
}

// Copies the paged picture's file into fd with its touched pages written over it.
Status writePaged(const PagedFile& source, int fd, const Pump& pump) {
    if (source.readFailed() || !source.unchangedOnDisk()) {
        return pictureChangedOnDisk();
    }
    const std::uint64_t size = source.size();
    std::vector<DirtyPage> pages;
    source.forEachDirtyPage([&](std::uint64_t at, const std::uint8_t* data, std::size_t length) {
        pages.push_back({at, data, length});
        return true;
    });
    // The stretch written whole: from the first touched block to the last, or nothing.
    std::uint64_t spanStart = size, spanEnd = size;
    if (!pages.empty() && sharesCopiedExtents(fd)) {
        spanStart = pages.front().at / kBlock * kBlock;
        spanEnd = std::min(size, (pages.back().at + pages.back().length + kBlock - 1) / kBlock * kBlock);
        // The length first, so that no write lands past the end: XFS preallocates beyond the end
        // of a file that writes grow, and those blocks would stay allocated in the source's holes.
        // Not on the other route: a file system without holes would write the zeros out.
        if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            return systemError(errno);
        }
    }
    const Result<std::uint64_t> head = copyRange(source.fd(), fd, 0, spanStart, pump);
    if (!head) {
        return head.error();
    }
    bool whole = head.value() == spanStart;
    if (whole) {
        const Result<bool> span = writeSpan(source, fd, spanStart, spanEnd, pages, pump);
        if (!span) {
            return span.error();
        }
        whole = span.value();
    }
    if (whole) {
        const Result<std::uint64_t> tail = copyRange(source.fd(), fd, spanEnd, size, pump);
        if (!tail) {
            return tail.error();
        }
        whole = tail.value() == size;
    }
    // A change while it was copied would leave a mix of two files.
    if (!whole || !source.unchangedOnDisk()) {
        return pictureChangedOnDisk();
    }
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        return systemError(errno);
    }
    if (spanStart == size) {
        for (const DirtyPage& page : pages) {
            if (Status put = pwriteFull(fd, std::span(page.data, page.length), page.at); !put) {
                return put.error();
            }
        }
    }
    return {};
}

// Fills the new file: a paged picture from its own file, the others from memory.
Status writePicture(const Bitmap& picture, int fd, const Pump& pump) {
    const BitmapStorage& storage = picture.storage();
    if (const auto* paged = std::get_if<PagedFile24>(&storage)) {
        return writePaged(*paged->file, fd, pump);
    }
    if (const auto* held = std::get_if<FileBytes24>(&storage)) {
        return writeFull(fd, held->bytes, pump);
    }
    const std::vector<std::uint8_t> encoded = picture.encode();
    if (encoded.empty()) {
        return Error{"picture is too large for a BMP file", ErrorKind::Limit};
    }
    return writeFull(fd, encoded, pump);
}

} // namespace

void setPagedSaveRoute(PagedSaveRoute route) {
    pagedSaveRoute.store(route);
}

Status saveBmpFile(const Bitmap& picture, const std::string& path, const Pump& pump) {
    if (picture.isNull()) {
        return pathError(path, "there is no picture to save", ErrorKind::Other);
    }
    if (!picture.isWhole()) {
        return pathError(path, "only part of the picture was read, so it cannot be saved", ErrorKind::Other);
    }
    return replaceFile(
        path, [&](int fd) { return writePicture(picture, fd, pump); }, picture.sourceMode());
}

} // namespace mirelith
