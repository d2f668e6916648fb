#include "bmp/paged_file.h"
#include "base/posix_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirelith {
namespace {

constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

std::size_t hashPage(std::uint64_t number, std::size_t mask) {
    return static_cast<std::size_t>((number * 0x9E3779B97F4A7C15ull) >> 17) & mask;
}

} // namespace

PagedFile::Stamp PagedFile::stampOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return {};
    }
    return stampOf(st);
}

PagedFile::Stamp PagedFile::stampOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
}

bool PagedFile::unchangedOnDisk() const {
    return stamp_.size == size_ && stampOf(fd_.get()) == stamp_;
}

PagedFile::PagedFile(FileDescriptor fd, const struct stat& st)
    : PagedFile(std::move(fd), static_cast<std::uint64_t>(st.st_size), stampOf(st)) {}

PagedFile::PagedFile(FileDescriptor fd, std::uint64_t size, Stamp stamp)
    : fd_(std::move(fd)), size_(size), stamp_(stamp) {
    slotPage_.assign(1024, kEmpty);
    slotIndex_.assign(1024, 0);
}

PagedFile::~PagedFile() = default;

std::unique_ptr<PagedFile> PagedFile::clone() const {
    std::unique_ptr<PagedFile> copy(new PagedFile(fd_.duplicate(), size_, stamp_));
    copy->slotPage_ = slotPage_;
    copy->slotIndex_ = slotIndex_;
    copy->data_ = data_;
    copy->pageNumbers_ = pageNumbers_;
    copy->dirty_ = dirty_;
    copy->readFailed_ = readFailed_ || !copy->fd_.isOpen();
    return copy;
}

void PagedFile::grow() const {
    const std::size_t capacity = slotPage_.size() * 2;
    slotPage_.assign(capacity, kEmpty);
    slotIndex_.assign(capacity, 0);
    for (std::size_t index = 0; index < pageNumbers_.size(); ++index) {
        std::size_t slot = hashPage(pageNumbers_[index], capacity - 1);
        while (slotPage_[slot] != kEmpty) {
            slot = (slot + 1) & (capacity - 1);
        }
        slotPage_[slot] = pageNumbers_[index];
        slotIndex_[slot] = static_cast<std::uint32_t>(index);
    }
}

std::size_t PagedFile::findOrLoad(std::uint64_t number) const {
    if (number == lastPage_) {
        return lastIndex_;
    }
    const std::size_t mask = slotPage_.size() - 1;
    std::size_t slot = hashPage(number, mask);
    while (slotPage_[slot] != kEmpty) {
        if (slotPage_[slot] == number) {
            lastPage_ = number;
            lastIndex_ = slotIndex_[slot];
            return lastIndex_;
        }
        slot = (slot + 1) & mask;
    }

    const std::size_t index = pageNumbers_.size();
    data_.resize(data_.size() + kPageSize, 0);
    std::uint8_t* into = data_.data() + index * kPageSize;
    const std::uint64_t start = number * kPageSize;
    const std::size_t want =
        start >= size_ ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(kPageSize, size_ - start));
    const Result<std::size_t> got = preadFull(fd_.get(), std::span(into, want), start);
    if (!got || got.value() < want) {
        readFailed_ = true; // what is missing reads as 0
    }
    pageNumbers_.push_back(number);
    dirty_.push_back(false);
    slotPage_[slot] = number;
    slotIndex_[slot] = static_cast<std::uint32_t>(index);
    if (pageNumbers_.size() * 2 > slotPage_.size()) {
        grow();
    }
    lastPage_ = number;
    lastIndex_ = index;
    return index;
}

const std::uint8_t* PagedFile::page(std::uint64_t number) const {
    const std::size_t index = findOrLoad(number); // may grow data_, so before data()
    return data_.data() + index * kPageSize;
}

void PagedFile::setByte(std::uint64_t offset, std::uint8_t value) {
    const std::size_t index = findOrLoad(offset / kPageSize);
    data_[index * kPageSize + (offset % kPageSize)] = value;
    dirty_[index] = true;
}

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
    for (std::size_t index = 0; index < pageNumbers_.size(); ++index) {
        if (!dirty_[index]) {
            continue;
        }
        const std::uint64_t start = pageNumbers_[index] * kPageSize;
        if (start >= size_) {
            continue;
        }
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(kPageSize, size_ - start));
        if (!write(start, data_.data() + index * kPageSize, length)) {
            return;
        }
    }
}

} // namespace mirelith
