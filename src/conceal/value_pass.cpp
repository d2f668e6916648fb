/*
 * Does the positioned reads behind a pass over a picture's rows, either many whole rows at once or
 * a piece of one wide row. Each read computes its own file offset, so neither depends on an
 * earlier one.
 */
#include "conceal/value_pass.h"

#include "base/posix_io.h"
#include "bmp/paged_file.h"

#include <cstring>

namespace mirelith::conceal {

// With a stride of 3000 this gives 1572864 / 3000 = 524 rows. A stride of 0 counts as 1, which
// keeps the division defined.
std::int32_t ValuePass::chunkRows() const {
    const std::size_t stride = std::max<std::size_t>(picture_.rows.stride, 1);
    return static_cast<std::int32_t>(std::clamp<std::size_t>(kChunkBytes / stride, 1, kChunkBytes));
}

Status ValuePass::readRows(std::int32_t first, std::int32_t rows, std::vector<std::uint8_t>& chunk) const {
    const std::size_t stride = picture_.rows.stride;
    chunk.assign(static_cast<std::size_t>(rows) * stride, 0);
    const std::uint64_t at = picture_.rows.pixelOffset + static_cast<std::uint64_t>(first) * stride;
    const Result<std::size_t> got = preadFull(picture_.file->fd(), chunk, at);
    if (!got) {
        return got.error();
    }
    // The reader checked that every row's pixels lie inside the file; only the last padding may not.
    const std::size_t needed = (static_cast<std::size_t>(rows) - 1) * stride + static_cast<std::size_t>(width_) * 3;
    // Two rows of width 5 have a stride of 16, so 16 + 15 = 31 of the 32 bytes are enough, and the
    // absent padding byte stays zero.
    if (got.value() < needed) {
        return pictureChangedOnDisk();
    }
    return Status::ok();
}

Status ValuePass::readPart(std::int32_t fileRow, std::size_t at, std::size_t length,
                           std::vector<std::uint8_t>& part) const {
    part.assign(length, 0);
    const std::uint64_t offset =
        picture_.rows.pixelOffset + static_cast<std::uint64_t>(fileRow) * picture_.rows.stride + at;
    const Result<std::size_t> got = preadFull(picture_.file->fd(), part, offset);
    if (!got) {
        return got.error();
    }
    // A part holds values and no padding, so even one missing byte is an error.
    if (got.value() < length) {
        return pictureChangedOnDisk();
    }
    return Status::ok();
}

} // namespace mirelith::conceal
