/*
 * Reads an open file a page at a time and keeps changed bytes in memory, without writing to the
 * file itself. page() fills the shared cache on first touch, setByte marks pages dirty there, and
 * forEachDirtyPage hands them to whoever builds the changed file. A failed or short page read sets
 * readFailed in that cache, which, together with unchangedOnDisk, lets writePaged refuse to save a
 * mix of two files.
 */
#include "bmp/paged_file.h"
#include "base/posix_io.h"

#include <algorithm>
#include <cstring>
#include <span>

#include <fcntl.h>
#include <sys/uio.h>

namespace mirelith {

Error pictureChangedOnDisk() {
    return Error{"the picture's file changed on disk after it was loaded", ErrorKind::ChangedOnDisk};
}

PagedFile::Stamp PagedFile::stampOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
}

// A failing fstat counts as a change, so doubt leads to a refusal.
bool PagedFile::unchangedOnDisk() const {
    struct stat st {};
    return stamp_.size == size_ && ::fstat(fd_.get(), &st) == 0 && stampOf(st) == stamp_;
}

PagedFile::PagedFile(FileDescriptor fd, const struct stat& st)
    : PagedFile(std::move(fd), static_cast<std::uint64_t>(st.st_size), stampOf(st)) {}

PagedFile::PagedFile(FileDescriptor fd, std::uint64_t size, Stamp stamp)
    : fd_(std::move(fd)), size_(size), stamp_(stamp) {}

// The copy takes over the stamp rather than a fresh one, so a change on disk before the cloning
// still shows. lastNumber and last stay behind, since last points into this object's own pages. A
// descriptor that could not be duplicated is recorded as a failed read.
std::unique_ptr<PagedFile> PagedFile::clone() const {
    std::unique_ptr<PagedFile> copy(new PagedFile(fd_.duplicate(), size_, stamp_));
    copy->cache_.pages = cache_.pages;
    copy->cache_.readFailed = cache_.readFailed || !copy->fd_.isOpen();
    return copy;
}

// last is kept across insertions, so the map must leave its elements in place as it grows. In a
// file of two and a half pages, page 2 asks for half a page and page 3 for nothing, which is no
// failure.
PagedFile::Page& PagedFile::page(std::uint64_t number) const {
    if (number == cache_.lastNumber) {
        return *cache_.last;
    }
    auto [at, added] = cache_.pages.try_emplace(number);
    Page& page = at->second;
    if (added) {
        const std::uint64_t start = number * kPageSize;
        const std::size_t want =
            start >= size_ ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(kPageSize, size_ - start));
        const Result<std::size_t> got = preadFull(fd_.get(), std::span(page.bytes).first(want), start);
        if (!got || got.value() < want) {
            cache_.readFailed = true; // what is missing reads as 0
        }
    }
    cache_.lastNumber = number;
    cache_.last = &page;
    return page;
}

// Two bytes at offset kPageSize - 1 need pages 0 and 1. The test for a zero length keeps offset +
// length - 1 from wrapping at offset 0. A page that two offsets share may be listed twice, which
// merely repeats a hint.
void PagedFile::willNeed(std::span<const std::uint64_t> offsets, std::size_t length) const {
    if (length == 0 || cache_.readFailed) {
        return;
    }
    std::vector<std::uint64_t> wanted;
    for (const std::uint64_t offset : offsets) {
        for (std::uint64_t number = offset / kPageSize;
             number <= (offset + length - 1) / kPageSize && number * kPageSize < size_; ++number) {
            if (!cache_.pages.contains(number)) {
                wanted.push_back(number);
            }
        }
    }
    if (wanted.empty()) {
        return;
    }
    // One page tells whether the file is in the kernel's cache: if so, page() reads each page as
    // fast as any hint would; if not, every page is asked for now and page() waits on them together.
    const std::uint64_t start = wanted.front() * kPageSize;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kPageSize, size_ - start));
    Page probe;
    iovec into{probe.bytes.data(), want};
    // RWF_NOWAIT fails or comes back short instead of waiting for the disk. Only a full count is
    // cached, as page() would take a partly filled page for a complete one.
    if (::preadv2(fd_.get(), &into, 1, static_cast<off_t>(start), RWF_NOWAIT) == static_cast<ssize_t>(want)) {
        cache_.pages.emplace(wanted.front(), probe);
        return;
    }
    for (const std::uint64_t number : wanted) {
        // Only a hint: should it fail, page() still reads the page, just alone.
        (void)::posix_fadvise(fd_.get(), static_cast<off_t>(number * kPageSize), static_cast<off_t>(kPageSize),
                              POSIX_FADV_WILLNEED);
    }
}

// Goes through page() so that the bytes around the changed one are the file's: dirty pages are
// handed out whole.
void PagedFile::setByte(std::uint64_t offset, std::uint8_t value) {
    Page& written = page(offset / kPageSize);
    written.bytes[offset % kPageSize] = value;
    written.dirty = true;
}

// Reads the file afresh without filling the cache, then lays the dirty pages over it. A failed or
// short read gives an empty vector, as does an empty file.
std::vector<std::uint8_t> PagedFile::contents() const {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size_));
    const Result<std::size_t> got = preadFull(fd_.get(), out, 0);
    if (!got || got.value() < out.size()) {
        return {};
    }
    forEachDirtyPage([&](std::uint64_t at, const std::uint8_t* data, std::size_t length) {
        std::memcpy(out.data() + at, data, length);
        return true;
    });
    return out;
}

void PagedFile::forEachDirtyPage(
    const std::function<bool(std::uint64_t, const std::uint8_t*, std::size_t)>& write) const {
    std::vector<std::uint64_t> dirty;
    for (const auto& [number, page] : cache_.pages) {
        if (page.dirty && number * kPageSize < size_) {
            dirty.push_back(number);
        }
    }
    // writePaged takes the first and last page handed out as the ends of the touched stretch, so
    // the order must be ascending.
    std::sort(dirty.begin(), dirty.end());
    for (const std::uint64_t number : dirty) {
        const std::uint64_t start = number * kPageSize;
        // The last page is cut at the file's end, so writing it does not lengthen the file.
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(kPageSize, size_ - start));
        if (!write(start, cache_.pages.at(number).bytes.data(), length)) {
            return;
        }
    }
}

} // namespace mirelith
