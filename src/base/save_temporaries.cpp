#include "base/save_temporaries.h"
#include "base/file_descriptor.h"

#include <cerrno>
#include <random>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirelith {
namespace {

constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLetters = 6;
// Our program's name in it, so that a user's own ".photo.bmp.backup" never looks like ours.
constexpr std::string_view kMark = ".mirelith-";
// A name near the 255-byte limit leaves no room for the rest: a longer one is shortened.
constexpr std::size_t kMaxWholeBase = 200;
constexpr std::size_t kShortenedHead = 150;

// A long base's stand-in: its first bytes, to be told apart by a person, and a hash of all of it,
// so that no two bases share one. Its 212 to 215 bytes are more than any base kept whole.
std::string shortened(const std::string& base) {
    std::size_t head = kShortenedHead;
    while (head > kShortenedHead - 3 && (static_cast<unsigned char>(base[head]) & 0xC0) == 0x80) {
        --head; // not inside a UTF-8 character
    }
    // The hash needs nothing that sodium_init can fail to set up: it works either way.
    static const int started = sodium_init();
    (void)started;
    unsigned char hash[32];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(base.data()), base.size(), nullptr, 0);
    std::string name(base, 0, head);
    name += '~';
    constexpr char kHex[] = "0123456789abcdef";
    for (const unsigned char byte : hash) {
        name += kHex[byte >> 4];
        name += kHex[byte & 0x0F];
    }
    return name;
}

// Appended in order, as in cp1252.cpp, so GCC 12 at -O3 sees no overlap in a literal + std::string.
std::string prefixFor(const std::string& base) {
    std::string prefix = ".";
    prefix.append(base.size() <= kMaxWholeBase ? base : shortened(base)).append(kMark);
    return prefix;
}

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What a killed save of this user's leaves: a regular file of its own with no other name. Another
// user's file is never ours to remove, even where root could (a shared folder such as /tmp); one
// with another link is someone's data.
bool mayBeOurs(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

// Only such a file that is still behind its name once locked: never a link, a device (whose
// opening alone can act), or a file that took the name after a live save's temporary went.
void removeIfLeftover(int dirFd, const char* name) {
    struct stat named {};
    if (::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !mayBeOurs(named)) {
        return;
    }
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // NFS grants an exclusive lock only to a writer; a read-only leftover is still tried.
    FileDescriptor fd(::openat(dirFd, name, O_RDWR | kFlags));
    if (!fd.isOpen()) {
        fd = FileDescriptor(::openat(dirFd, name, O_RDONLY | kFlags));
    }
    struct stat opened {};
    if (!fd.isOpen() || ::fstat(fd.get(), &opened) != 0 || !sameFile(named, opened)) {
        return;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        return; // a live save's, or no locks here to tell
    }
    struct stat now {};
    if (::fstatat(dirFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, opened) && mayBeOurs(now)) {
        ::unlinkat(dirFd, name, 0);
    }
}

} // namespace

std::string temporaryName(const std::string& dir, const std::string& base) {
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string name = dir + "/" + prefixFor(base);
    for (std::size_t i = 0; i < kRandomLetters; ++i) {
        name += kLetters[pick(random)];
    }
    return name;
}

bool isTemporaryOf(std::string_view entry, const std::string& base) {
    const std::string prefix = prefixFor(base);
    if (entry.size() != prefix.size() + kRandomLetters || entry.substr(0, prefix.size()) != prefix) {
        return false;
    }
    for (const char c : entry.substr(prefix.size())) {
        if (!isLetter(c)) {
            return false;
        }
    }
    return true;
}

// flock rather than a POSIX lock: it belongs to the open file, so closing a duplicate keeps it,
// and a process may test it on a read-only descriptor. It holds on FUSE mounts such as bindfs, and
// NFS turns it into a lock on the server.
Claim claimTemporary(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return Claim::Held;
    }
    return errno == EWOULDBLOCK ? Claim::Busy : Claim::Unheld;
}

void removeLeftovers(const std::string& dir, const std::string& base) {
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        return; // the save itself will say what is wrong with the folder
    }
    DIR* listing = ::fdopendir(dirFd);
    if (listing == nullptr) {
        ::close(dirFd);
        return;
    }
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(listing)) {
        if (isTemporaryOf(entry->d_name, base)) {
            found.emplace_back(entry->d_name);
        }
    }
    for (const std::string& name : found) {
        removeIfLeftover(::dirfd(listing), name.c_str());
    }
    ::closedir(listing);
}

} // namespace mirelith
