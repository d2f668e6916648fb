#pragma once

#include "base/pump.h"
#include "base/result.h"
#include "bmp/bitmap.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace mirelith::conceal {

// Reads the rows of a paged 24-bit picture in file order, a large chunk at a time, and hands each
// to visitor.row(first, bytes, count): the row's count values, the first of them numbered first
// (see concealed_layout.h), bytes[i] being value first + i. One sequential pass costs what reading
// the file costs, where visiting values in a permutation's order would seek for each.
class ValuePass {
public:
    ValuePass(const PagedFile24& picture, std::int32_t width, std::int32_t height)
        : picture_(picture), width_(width), height_(height) {}

    std::int32_t fileRows() const { return height_; }

    // File rows [begin, end); goOn() runs between chunks, and false from it stops the pass.
    template <typename Visitor, typename GoOn>
    Status run(std::int32_t begin, std::int32_t end, Visitor& visitor, GoOn&& goOn) const {
        const std::size_t rowBytes = static_cast<std::size_t>(width_) * 3;
        if (rowBytes > kChunkBytes) {
            return runWide(begin, end, visitor, goOn);
        }
        const std::int32_t rowsPerChunk = chunkRows();
        std::vector<std::uint8_t> chunk;
        for (std::int32_t first = begin; first < end; first += rowsPerChunk) {
            if (first > begin && !goOn()) {
                return cancelledByPump();
            }
            const std::int32_t rows = std::min(rowsPerChunk, end - first);
            if (Status read = readRows(first, rows, chunk); !read) {
                return read;
            }
            for (std::int32_t i = 0; i < rows; ++i) {
                const std::uint8_t* bytes = chunk.data() + static_cast<std::size_t>(i) * picture_.rows.stride;
                visitor.row(firstValueOf(first + i), bytes, rowBytes);
            }
        }
        return Status::ok();
    }

private:
    // What one read takes: several rows, or a part of one wide row.
    static constexpr std::size_t kChunkBytes = std::size_t{3} << 19;

    // A row wider than a chunk goes in parts, so memory does not grow with the width.
    template <typename Visitor, typename GoOn>
    Status runWide(std::int32_t begin, std::int32_t end, Visitor& visitor, GoOn& goOn) const {
        const std::size_t rowBytes = static_cast<std::size_t>(width_) * 3;
        std::vector<std::uint8_t> part;
        for (std::int32_t row = begin; row < end; ++row) {
            for (std::size_t at = 0; at < rowBytes; at += kChunkBytes) {
                if ((row > begin || at > 0) && !goOn()) {
                    return cancelledByPump();
                }
                const std::size_t length = std::min(kChunkBytes, rowBytes - at);
                if (Status read = readPart(row, at, length, part); !read) {
                    return read;
                }
                visitor.row(firstValueOf(row) + static_cast<std::uint32_t>(at), part.data(), length);
            }
        }
        return Status::ok();
    }

    // The number of the first value of file row fileRow.
    std::uint32_t firstValueOf(std::int32_t fileRow) const {
        const std::int32_t y = picture_.rows.topDown ? fileRow : height_ - 1 - fileRow;
        return static_cast<std::uint32_t>(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) * 3);
    }
    std::int32_t chunkRows() const;
    // File rows first..first+rows-1 into chunk, stride bytes each (the last row's padding may
    // be missing at the end of a file).
    Status readRows(std::int32_t first, std::int32_t rows, std::vector<std::uint8_t>& chunk) const;
    // length bytes of file row fileRow's values from byte at into part.
    Status readPart(std::int32_t fileRow, std::size_t at, std::size_t length, std::vector<std::uint8_t>& part) const;

    const PagedFile24& picture_;
    std::int32_t width_;
    std::int32_t height_;
};

} // namespace mirelith::conceal
