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
                const std::int32_t fileRow = first + i;
                const std::int32_t y = picture_.rows.topDown ? fileRow : height_ - 1 - fileRow;
                const std::uint8_t* bytes = chunk.data() + static_cast<std::size_t>(i) * picture_.rows.stride;
                const auto base = static_cast<std::uint32_t>(static_cast<std::size_t>(y) * rowBytes);
                visitor.row(base, bytes, rowBytes);
            }
        }
        return Status::ok();
    }

private:
    std::int32_t chunkRows() const;
    // File rows first..first+rows-1 into chunk, stride bytes each (the last row's padding may
    // be missing at the end of a file).
    Status readRows(std::int32_t first, std::int32_t rows, std::vector<std::uint8_t>& chunk) const;

    const PagedFile24& picture_;
    std::int32_t width_;
    std::int32_t height_;
};

} // namespace mirelith::conceal
