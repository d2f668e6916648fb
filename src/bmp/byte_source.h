#pragma once

#include "base/pump.h"
#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace mirelith {

// The bytes of a BMP file as the pixel decoders read them: a buffer already in memory, or an
// open file read only where and as far as the decoders ask, so no file is held whole.
class ByteSource {
public:
    explicit ByteSource(std::span<const std::uint8_t> bytes) : memory_(bytes), size_(bytes.size()) {}
    // size is what fstat said at opening: a file that grows later is read as it was. The pump
    // runs before a read once kPumpChunk bytes have come since it last ran.
    ByteSource(int fd, std::uint64_t size, Pump pump) : fd_(fd), size_(size), pump_(std::move(pump)) {}

    std::uint64_t size() const { return size_; }

    // Fills into from offset as far as the file goes and returns how many bytes came. After a
    // failed read (or a pump asking to stop) nothing more comes, and failure() says why.
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> into);
    const std::optional<Error>& failure() const { return failure_; }

private:
    std::span<const std::uint8_t> memory_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    Pump pump_;
    std::uint64_t sincePump_ = 0;
    std::optional<Error> failure_;
};

// The bytes from begin up to end of a source, one at a time, read a buffer at a time.
class ByteStream {
public:
    ByteStream(ByteSource& source, std::uint64_t begin, std::uint64_t end);

    // The next byte; false once the stretch or the file has ended or a read failed.
    bool next(std::uint8_t& byte) {
        if (at_ == buffer_.size() && !refill()) {
            return false;
        }
        byte = buffer_[at_++];
        return true;
    }
    void skip(std::uint64_t count);

private:
    bool refill();

    ByteSource& source_;
    std::uint64_t next_; // file offset of the byte after the buffer
    std::uint64_t end_;
    std::vector<std::uint8_t> buffer_;
    std::size_t at_ = 0;
};

} // namespace mirelith
