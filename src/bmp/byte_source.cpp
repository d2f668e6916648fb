/*
 * Serves the bytes of a picture, from memory or through preadFull, and hands a stretch of them out
 * singly. ByteStream refills its buffer through ByteSource::read, so a failed read or a stopping
 * pump looks to it like an early end. That is why decodeRle asks the source for failure() after
 * its loop.
 */
#include "bmp/byte_source.h"
#include "base/posix_io.h"

#include <algorithm>
#include <cstring>

namespace mirelith {
namespace {

constexpr std::size_t kStreamBuffer = 64 * 1024;

} // namespace

std::size_t ByteSource::read(std::uint64_t offset, std::span<std::uint8_t> into) {
    if (failure_ || offset >= size_) {
        return 0;
    }
    // Cut to what is left: 8 bytes asked at offset 95 of 100 become 5. The test above keeps the
    // subtraction from wrapping.
    into = into.first(static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), size_ - offset)));
    if (fd_ < 0) {
        std::memcpy(into.data(), memory_.data() + offset, into.size());
        return into.size();
    }
    if (sincePump_ >= kPumpChunk) {
        sincePump_ = 0;
        if (pump_ && !pump_()) {
            failure_ = cancelledByPump();
            return 0;
        }
    }
    const Result<std::size_t> got = preadFull(fd_, into, offset);
    if (!got) {
        failure_ = got.error();
        return 0;
    }
    sincePump_ += got.value();
    return got.value();
}

ByteStream::ByteStream(ByteSource& source, std::uint64_t begin, std::uint64_t end)
    : source_(source), next_(begin), end_(std::min(end, source.size())) {}

bool ByteStream::refill() {
    if (next_ >= end_) {
        return false;
    }
    buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kStreamBuffer, end_ - next_)));
    // The second resize drops the bytes that did not come, so next() cannot hand out the zeros of
    // the first.
    buffer_.resize(source_.read(next_, buffer_));
    at_ = 0;
    if (buffer_.empty()) {
        end_ = next_; // the file ended early or could not be read: the stretch ends here
        return false;
    }
    next_ += buffer_.size();
    return true;
}

void ByteStream::skip(std::uint64_t count) {
    const std::size_t buffered = buffer_.size() - at_;
    if (count <= buffered) {
        at_ += static_cast<std::size_t>(count);
        return;
    }
    // next_ already lies past the buffer, so with 10 bytes buffered a skip of 25 moves it by 15.
    next_ = std::min(end_, next_ + (count - buffered));
    buffer_.clear();
    at_ = 0;
}

} // namespace mirelith
