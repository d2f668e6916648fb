#pragma once

#include "base/file_descriptor.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace mirelith {

// A read-only open file seen through a small cache of fixed-size pages, read on first use.
// Writes land in the cached pages only and are marked dirty; the file itself is never written.
// Used for large pictures whose few touched pixels are all a command needs.
class PagedFile {
public:
    static constexpr std::size_t kPageSize = 256;

    // Judges later changes against what fstat said of fd at opening (st).
    PagedFile(FileDescriptor fd, const struct stat& st);
    ~PagedFile();
    PagedFile(const PagedFile&) = delete;
    PagedFile& operator=(const PagedFile&) = delete;

    // A copy with its own descriptor and its own cached pages.
    std::unique_ptr<PagedFile> clone() const;

    int fd() const { return fd_.get(); }
    std::uint64_t size() const { return size_; }
    // True once a read came back short or failed: the file changed since it was opened.
    bool readFailed() const { return readFailed_; }
    // False when the open file's size, modification or change time differ from when it was opened,
    // so bytes read before and after may belong to different contents.
    bool unchangedOnDisk() const;

    std::uint8_t byte(std::uint64_t offset) const { return page(offset / kPageSize)[offset % kPageSize]; }
    void setByte(std::uint64_t offset, std::uint8_t value);

    // The whole file with the writes applied; empty when it can no longer be read in full.
    std::vector<std::uint8_t> contents() const;

    // Calls write(offset, data, length) for every page that holds a write, clipped to size().
    void forEachDirtyPage(const std::function<bool(std::uint64_t, const std::uint8_t*, std::size_t)>& write) const;

private:
    const std::uint8_t* page(std::uint64_t number) const;
    std::size_t findOrLoad(std::uint64_t number) const;
    void grow() const;

    struct Stamp {
        std::uint64_t size = 0;
        std::int64_t modified = 0;
        std::int64_t changed = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const struct stat& st);
    static Stamp stampOf(int fd);
    PagedFile(FileDescriptor fd, std::uint64_t size, Stamp stamp);

    FileDescriptor fd_;
    std::uint64_t size_;
    Stamp stamp_;
    // Open addressing from page number to its index in data_; kEmpty marks a free slot.
    mutable std::vector<std::uint64_t> slotPage_;
    mutable std::vector<std::uint32_t> slotIndex_;
    mutable std::vector<std::uint8_t> data_;
    mutable std::vector<std::uint64_t> pageNumbers_;
    mutable std::vector<bool> dirty_;
    mutable bool readFailed_ = false;
    // The last page looked up: pixel reads mostly stay on one page.
    mutable std::uint64_t lastPage_ = ~std::uint64_t{0};
    mutable std::size_t lastIndex_ = 0;
};

} // namespace mirelith
