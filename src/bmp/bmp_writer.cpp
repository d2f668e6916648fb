#include "bmp/bmp_writer.h"
#include "base/atomic_file.h"
#include "base/posix_io.h"
#include "bmp/paged_file.h"

#include <span>
#include <variant>
#include <vector>

namespace mirelith {
namespace {

Error changedOnDisk() {
    return Error{"the picture's file changed on disk after it was loaded", ErrorKind::ChangedOnDisk};
}

// Copies the paged picture's file into fd, then writes its touched pages over the copy.
Status writePaged(const PagedFile& source, int fd, const Pump& pump) {
    if (source.readFailed() || !source.unchangedOnDisk()) {
        return changedOnDisk();
    }
    const Result<std::uint64_t> copied = copyBytes(source.fd(), fd, source.size(), pump);
    if (!copied) {
        return copied.error();
    }
    // A change while it was copied would leave a mix of two files.
    if (copied.value() < source.size() || !source.unchangedOnDisk()) {
        return changedOnDisk();
    }
    Status written;
    source.forEachDirtyPage([&](std::uint64_t at, const std::uint8_t* data, std::size_t length) {
        written = pwriteFull(fd, std::span(data, length), at);
        return written.isOk();
    });
    return written;
}

} // namespace

Status saveBmpFile(const Bitmap& picture, const std::string& path, const Pump& pump) {
    if (picture.isNull()) {
        return pathError(path, "there is no picture to save", ErrorKind::Other);
    }
    if (!picture.isWhole()) {
        return pathError(path, "only part of the picture was read, so it cannot be saved", ErrorKind::Other);
    }
    return replaceFile(path, [&](int fd) -> Status {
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
    });
}

} // namespace mirelith
