#include "base/atomic_file.h"
#include "base/file_descriptor.h"
#include "base/posix_io.h"
#include "base/save_temporaries.h"

#include <atomic>
#include <cerrno>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirelith {
namespace {

std::atomic<TemporaryRoute> temporaryRoute{TemporaryRoute::Unnamed};
std::function<void(SaveStep)> stepHook;

void reached(SaveStep step) {
    if (stepHook) {
        stepHook(step);
    }
}

struct Target {
    std::string path;
    std::string dir;
    std::string base;
    std::optional<mode_t> mode; // of the regular file being replaced
    mode_t newMode = 0666;      // for a path with no file yet, before the umask
};

// Checked first so that no work is done for a save that rename would refuse anyway.
Result<Target> examine(const std::string& path, mode_t newMode) {
    if (path.empty()) {
        return systemError(ENOENT);
    }
    const std::size_t slash = path.rfind('/');
    Target target;
    target.path = path;
    target.newMode = newMode & 0777;
    target.dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    target.base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (target.base.empty()) {
        return systemError(EISDIR);
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return systemError(EISDIR);
        }
        // A pipe, socket or device is not ours to replace; a link is replaced, never followed.
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            return Error{"not a regular file", ErrorKind::Io};
        }
        if (S_ISREG(st.st_mode)) {
            target.mode = st.st_mode & 0777;
        }
    }
    return target;
}

// The new file; its name, once it has one, is removed again unless the rename took it.
struct NewFile {
    NewFile() = default;
    NewFile(NewFile&& other) noexcept
        : fd(std::move(other.fd)), claim(std::move(other.claim)), name(std::exchange(other.name, {})) {}
    NewFile& operator=(NewFile&& other) noexcept {
        discard();
        fd = std::move(other.fd);
        claim = std::move(other.claim);
        name = std::exchange(other.name, {});
        return *this;
    }
    ~NewFile() { discard(); }
    // While a descriptor is still open, so the lock outlives the name.
    void discard() {
        if (!name.empty()) {
            ::unlink(name.c_str());
            name.clear();
        }
    }

    FileDescriptor fd;
    FileDescriptor claim; // holds the lock once fd is closed and until the rename
    std::string name;
};

// Calls make with fresh names while the name it was given is taken; make returns false with
// errno on failure. On success, name is the one that worked.
template <typename Make> Status withFreshName(const Target& target, std::string& name, Make make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = temporaryName(target.dir, target.base);
        if (make(candidate)) {
            name = std::move(candidate);
            return {};
        }
        if (errno != EEXIST) {
            return systemError(errno);
        }
    }
    return systemError(EEXIST);
}

// What the kernel makes the new file with: it takes off what the umask (or a folder's default ACL)
// says, which reading the umask from a library could not do without racing other threads. A
// replaced file's mode, so the temporary is never more open than the file it replaces.
mode_t creationMode(const Target& target) {
    return target.mode.value_or(target.newMode);
}

// A replaced file's permissions go to the new one whatever the umask; a new path keeps what the
// kernel gave it.
Status takeMode(const Target& target, const NewFile& file) {
    if (target.mode && ::fchmod(file.fd.get(), *target.mode) != 0) {
        return systemError(errno);
    }
    return {};
}

// Whether name still leads to the file open on fd.
bool stillNamed(int fd, const std::string& name) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

Result<NewFile> createNamed(const Target& target) {
    NewFile file;
    Status made = withFreshName(target, file.name, [&](const std::string& name) {
        file.fd = FileDescriptor(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, creationMode(target)));
        if (!file.fd.isOpen()) {
            return false;
        }
        reached(SaveStep::NamedUnclaimed);
        // Until it is locked, another save may take it for a leftover and remove it: then it
        // is that save's to remove, and this one starts again under a fresh name.
        if (claimTemporary(file.fd.get()) == Claim::Busy || !stillNamed(file.fd.get(), name)) {
            file.fd.reset();
            errno = EEXIST;
            return false;
        }
        return true;
    });
    if (!made) {
        return made.error();
    }
    if (Status moded = takeMode(target, file); !moded) {
        return moded.error();
    }
    return file;
}

// An unnamed file in the target's folder, so a run killed while writing leaves nothing behind;
// a named one where the file system cannot make that. Read and write, for the copied route.
Result<NewFile> createTemporary(const Target& target) {
    if (temporaryRoute.load() != TemporaryRoute::Named) {
        NewFile file;
        file.fd = FileDescriptor(::open(target.dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, creationMode(target)));
        if (file.fd.isOpen()) {
            claimTemporary(file.fd.get()); // before it has a name that other saves can see
            if (Status moded = takeMode(target, file); !moded) {
                return moded.error();
            }
            return file;
        }
        // EOPNOTSUPP, or EISDIR and EINVAL on old kernels: no unnamed files here.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return systemError(errno);
        }
    }
    return createNamed(target);
}

// Gives the flushed unnamed file a hidden name beside the target.
Status linkUnnamed(const Target& target, NewFile& file) {
    const int fd = file.fd.get();
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return withFreshName(target, file.name, [&](const std::string& name) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        // Without /proc, only a privileged process may link a descriptor by itself.
        return errno != EEXIST && ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
    });
}

// Names the flushed unnamed file; where it cannot be linked, swaps it for a flushed named copy.
Status giveName(const Target& target, NewFile& file) {
    if (temporaryRoute.load() != TemporaryRoute::UnnamedCopied && linkUnnamed(target, file)) {
        return {};
    }
    Result<NewFile> named = createNamed(target);
    if (!named) {
        return named.error();
    }
    struct stat written {};
    if (::fstat(file.fd.get(), &written) != 0) {
        return systemError(errno);
    }
    const auto size = static_cast<std::uint64_t>(written.st_size);
    const Result<std::uint64_t> copied = copyBytes(file.fd.get(), named->fd.get(), size);
    if (!copied) {
        return copied.error();
    }
    if (copied.value() < size) {
        return systemError(EIO);
    }
    if (::fsync(named->fd.get()) != 0) {
        return systemError(errno);
    }
    file = std::move(named).value();
    return {};
}

void syncFolder(const std::string& dir) {
    const FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.isOpen()) {
        ::fsync(fd.get()); // best effort: the rename has happened either way
    }
}

Status replace(const Target& target, const FileWriter& write) {
    // Before anything is written: on a full disk, what killed saves left may be the room needed.
    removeLeftovers(target.dir, target.base);
    Result<NewFile> created = createTemporary(target);
    if (!created) {
        return created.error();
    }
    NewFile& file = created.value();
    if (Status written = write(file.fd.get()); !written) {
        return written;
    }
    if (::fsync(file.fd.get()) != 0) {
        return systemError(errno);
    }
    if (file.name.empty()) {
        if (Status named = giveName(target, file); !named) {
            return named;
        }
    }
    // Some file systems report a failed write-back only at close.
    file.claim = file.fd.duplicate();
    if (::close(file.fd.release()) != 0) {
        return systemError(errno);
    }
    reached(SaveStep::BeforeRename);
    if (::rename(file.name.c_str(), target.path.c_str()) != 0) {
        return systemError(errno);
    }
    file.name.clear(); // now the target's
    syncFolder(target.dir);
    return {};
}

} // namespace

void setTemporaryRoute(TemporaryRoute route) {
    temporaryRoute.store(route);
}

void setSaveStepHook(std::function<void(SaveStep)> hook) {
    stepHook = std::move(hook);
}

Status replaceFile(const std::string& path, const FileWriter& write, mode_t newMode) {
    Result<Target> target = examine(path, newMode);
    Status replaced = target ? replace(target.value(), write) : target.status();
    return replaced ? replaced : pathError(path, replaced.error());
}

} // namespace mirelith
