#pragma once

#include "base/file_descriptor.h"
#include "base/result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

namespace mirelith {

// What reading or saving a picture says once its file changed under it.
Error pictureChangedOnDisk();

// A read-only open file seen through a cache of fixed-size pages, read on first use.
// Writes land in the cached pages only and are marked dirty; the file itself is never written.
// Used for large pictures whose few touched pixels are all a command needs.
class PagedFile {
public:
    static constexpr std::size_t kPageSize = 256;

    // Judges later changes against what fstat said of fd at opening (st).
    PagedFile(FileDescriptor fd, const struct stat& st);

    // A copy with its own descriptor and its own cached pages.
    std::unique_ptr<PagedFile> clone() const;

    int fd() const { return fd_.get(); }
    std::uint64_t size() const { return size_; }
    // True once a read came back short or failed: the file changed since it was opened.
    bool readFailed() const { return cache_.readFailed; }
    // False when the open file's size, modification or change time differ from when it was opened,
    // so bytes read before and after may belong to different contents.
    bool unchangedOnDisk() const;

    // A hint that the bytes [offset, offset + length) at each of offsets are about to be read: when
    // the file is not in the kernel's cache, their pages are all asked for at once, so that the
    // scattered reads which follow wait on the disk together rather than one after another.
    void willNeed(std::span<const std::uint64_t> offsets, std::size_t length) const;

    std::uint8_t byte(std::uint64_t offset) const { return page(offset / kPageSize).bytes[offset % kPageSize]; }
    void setByte(std::uint64_t offset, std::uint8_t value);

    // The whole file with the writes applied; empty when it can no longer be read in full.
    std::vector<std::uint8_t> contents() const;

    // Calls write(offset, data, length) for every page that holds a write, in file order, clipped
    // to size(), until write returns false.
    void forEachDirtyPage(const std::function<bool(std::uint64_t, const std::uint8_t*, std::size_t)>& write) const;

private:
    struct Stamp {
        std::uint64_t size = 0;
        std::int64_t modified = 0;
        std::int64_t changed = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Page {
        std::array<std::uint8_t, kPageSize> bytes{};
        bool dirty = false;
    };
    // Pages read so far. Reading only fills the cache, so lookups from const members may add to it.
    struct Cache {
        std::unordered_map<std::uint64_t, Page> pages;
        bool readFailed = false;
        // The last page looked up: pixel reads mostly stay on one page. Map nodes do not move.
        std::uint64_t lastNumber = ~std::uint64_t{0};
        Page* last = nullptr;
    };

    static Stamp stampOf(const struct stat& st);
    PagedFile(FileDescriptor fd, std::uint64_t size, Stamp stamp);
    Page& page(std::uint64_t number) const;

    FileDescriptor fd_;
    std::uint64_t size_;
    Stamp stamp_;
    mutable Cache cache_;
};

} // namespace mirelith
