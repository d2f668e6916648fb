#include "bmp/bmp_writer.h"
#include "base/file_descriptor.h"
#include "base/posix_io.h"
#include "bmp/paged_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <random>
#include <span>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirelith {
namespace {

Error failPath(const std::string& path, const std::string& reason) {
    return Error{path + ": " + reason};
}

// A hidden name beside the target: "<dir>/.<basename>.XXXXXX".
std::string temporaryName(const std::string& dir, const std::string& base) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    // A name near the 255-byte limit leaves no room for the dot and suffix: shorten its copy.
    constexpr std::size_t kMaxBaseInName = 200;
    std::string name = dir + "/." + base.substr(0, kMaxBaseInName) + ".";
    for (int i = 0; i < 6; ++i) {
        name += kLetters[pick(random)];
    }
    return name;
}

// O_EXCL with mode 0666 lets the kernel apply the umask (and a folder's default ACL), which
// reading the umask from a library could not do without racing other threads.
int createTemporary(const std::string& dir, const std::string& base, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryName(dir, base);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// An unnamed file in dir, so a run killed while writing leaves nothing behind. -1 with errno
// EOPNOTSUPP (or EISDIR, EINVAL on old kernels) where the file system cannot make one.
std::atomic<bool> unnamedAllowed{true};

int openUnnamed(const std::string& dir) {
    if (!unnamedAllowed.load()) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

bool unnamedUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Gives the unnamed file a hidden name beside the target, just before it replaces the target.
bool nameUnnamed(int fd, const std::string& dir, const std::string& base, std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryName(dir, base);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        if (errno == EEXIST) {
            continue;
        }
        // Without /proc, only a privileged process may link a descriptor by itself.
        return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
    }
    errno = EEXIST;
    return false;
}

// Removes the temporary file unless the rename took it.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string name) : name_(std::move(name)) {}
    ~TemporaryFile() {
        if (!name_.empty()) {
            ::unlink(name_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& name() const { return name_; }
    void keep() { name_.clear(); }
    void reset(std::string name) { name_ = std::move(name); }

private:
    std::string name_;
};

void syncFolder(const std::string& dir) {
    FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.isOpen()) {
        ::fsync(fd.get()); // best effort: the rename has happened either way
    }
}

const char* const kChangedOnDisk = "the picture's file changed on disk after it was loaded";

// Copies the paged picture's file into fd, then writes its touched pages over the copy.
Status writePaged(const PagedFile& source, int fd, const Pump& pump) {
    if (source.readFailed() || !source.unchangedOnDisk()) {
        return Error{kChangedOnDisk, ErrorKind::ChangedOnDisk};
    }
    const Result<std::uint64_t> copied = copyBytes(source.fd(), fd, source.size(), pump);
    if (!copied) {
        return copied.error();
    }
    // A change while it was copied would leave a mix of two files.
    if (copied.value() < source.size() || !source.unchangedOnDisk()) {
        return Error{kChangedOnDisk, ErrorKind::ChangedOnDisk};
    }
    Status written;
    source.forEachDirtyPage([&](std::uint64_t at, const std::uint8_t* data, std::size_t length) {
        written = pwriteFull(fd, std::span(data, length), at);
        return written.isOk();
    });
    return written;
}

// Names the flushed unnamed file fd beside the target; where that cannot be done, swaps fd for a
// named copy.
Status giveName(FileDescriptor& fd, const std::string& dir, const std::string& base, std::string& name) {
    if (nameUnnamed(fd.get(), dir, base, name)) {
        return {};
    }
    FileDescriptor named(createTemporary(dir, base, name));
    if (!named.isOpen()) {
        return systemError(errno);
    }
    TemporaryFile namedTemporary(name);
    struct stat written {};
    if (::fstat(fd.get(), &written) != 0) {
        return systemError(errno);
    }
    const auto size = static_cast<std::uint64_t>(written.st_size);
    const Result<std::uint64_t> copied = copyBytes(fd.get(), named.get(), size);
    if (!copied) {
        return copied.error();
    }
    if (copied.value() < size) {
        return systemError(EIO);
    }
    if (::fsync(named.get()) != 0) {
        return systemError(errno);
    }
    namedTemporary.keep();
    fd = std::move(named);
    return {};
}

} // namespace

void setUnnamedTemporaries(bool allowed) {
    unnamedAllowed.store(allowed);
}

Status saveBmpFile(const Bitmap& picture, const std::string& path, const Pump& pump) {
    if (picture.isNull()) {
        return failPath(path, "there is no picture to save");
    }
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (path.empty()) {
        return failPath(path, errnoText(ENOENT));
    }
    if (base.empty()) {
        return failPath(path, errnoText(EISDIR));
    }

    // Checked first so that no work is done for a save that rename would refuse anyway.
    mode_t keepMode = 0;
    bool haveMode = false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return failPath(path, errnoText(EISDIR));
        }
        // A pipe, socket or device is not ours to replace; a link is replaced, never followed.
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            return failPath(path, "not a regular file");
        }
        if (S_ISREG(st.st_mode)) {
            keepMode = st.st_mode & 0777;
            haveMode = true;
        }
    }

    std::vector<std::uint8_t> encoded;
    std::span<const std::uint8_t> bytes;
    if (picture.pagedFile() != nullptr) {
        // written straight from the picture's file below
    } else if (picture.holdsFileBytes()) {
        bytes = picture.fileBytes();
    } else {
        encoded = picture.encode();
        if (encoded.empty()) {
            return failPath(path, "picture is too large for a BMP file");
        }
        bytes = encoded;
    }

    std::string name;
    FileDescriptor fd(openUnnamed(dir));
    const bool unnamed = fd.isOpen();
    if (!unnamed && !unnamedUnsupported(errno)) {
        return failPath(path, errnoText(errno));
    }
    if (!unnamed) {
        fd = FileDescriptor(createTemporary(dir, base, name));
        if (!fd.isOpen()) {
            return failPath(path, errnoText(errno));
        }
    }
    TemporaryFile temporary(name);
    if (haveMode && ::fchmod(fd.get(), keepMode) != 0) {
        return failPath(path, errnoText(errno));
    }

    if (const PagedFile* paged = picture.pagedFile(); paged != nullptr) {
        if (Status written = writePaged(*paged, fd.get(), pump); !written) {
            return pathError(path, written.error());
        }
    }
    if (Status written = writeFull(fd.get(), bytes, pump); !written) {
        return pathError(path, written.error());
    }
    if (::fsync(fd.get()) != 0) {
        return failPath(path, errnoText(errno));
    }
    if (unnamed) {
        if (Status named = giveName(fd, dir, base, name); !named) {
            return pathError(path, named.error());
        }
        temporary.reset(name);
    }
    // Some file systems report a failed write-back only here.
    if (::close(fd.release()) != 0) {
        return failPath(path, errnoText(errno));
    }
    if (::rename(temporary.name().c_str(), path.c_str()) != 0) {
        return failPath(path, errnoText(errno));
    }
    temporary.keep();
    syncFolder(dir);
    return {};
}

} // namespace mirelith
