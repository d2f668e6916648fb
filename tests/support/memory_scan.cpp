/*
 * Searches the process's own writable memory for a secret that the caller holds only in XORed
 * form. The list of mappings is read from /proc/self/maps into one private scratch mapping, the
 * writable ones are picked out, and these are read through /proc/self/mem in overlapping chunks
 * until a match turns up. The scratch mapping is itself left out of the search, since it holds
 * copies of what was read.
 */
#include "memory_scan.h"

#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace mirelith::testing {
namespace {

struct Region {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
};

// Stops at the first character that is not a lowercase hex digit and leaves p on it: "7f10-" gives
// 0x7f10 with p at the '-', which the caller steps over.
std::uintptr_t hexAt(const char*& p) {
    std::uintptr_t value = 0;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            value = value * 16 + static_cast<std::uintptr_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value = value * 16 + static_cast<std::uintptr_t>(c - 'a' + 10);
        } else {
            return value;
        }
    }
}

} // namespace

// Allocates nothing on the heap: a freed chunk that an allocation here took back would be
// overwritten before it was read.
bool writableMemoryHolds(const ScrambledBytes& secret) {
    // One piece as long as the secret makes the spread search a contiguous one.
    return writableMemoryHoldsSpread(secret, secret.bytes.size(), secret.bytes.size());
}

bool writableMemoryHoldsSpread(const ScrambledBytes& secret, std::size_t pieceBytes, std::size_t stride) {
    if (secret.bytes.empty() || pieceBytes == 0 || secret.bytes.size() % pieceBytes != 0 || stride < pieceBytes) {
        return false;
    }
    // Eight bytes in pieces of 1 with a stride of 4 make 8 pieces and a length of 7 * 4 + 1 = 29.
    const std::size_t pieces = secret.bytes.size() / pieceBytes;
    // Bytes from the first piece's start to the last one's end.
    const std::size_t length = (pieces - 1) * stride + pieceBytes;
    constexpr std::size_t kMaps = std::size_t{4} << 20;
    constexpr std::size_t kMaxRegions = 16384;
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    const std::size_t total = kMaps + kMaxRegions * sizeof(Region) + kChunk + length;
    void* mapped = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return false;
    }
    auto* maps = static_cast<char*>(mapped);
    auto* regions = reinterpret_cast<Region*>(maps + kMaps);
    auto* buffer = reinterpret_cast<std::uint8_t*>(regions + kMaxRegions);
    const auto own = Region{reinterpret_cast<std::uintptr_t>(mapped), reinterpret_cast<std::uintptr_t>(mapped) + total};

    std::size_t mapsSize = 0;
    if (const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC); fd >= 0) {
        ssize_t got = 0;
        // Reads on until end of file, as one read may return only part of the list; one byte is
        // kept back for the terminator.
        while (mapsSize + 1 < kMaps && (got = ::read(fd, maps + mapsSize, kMaps - 1 - mapsSize)) > 0) {
            mapsSize += static_cast<std::size_t>(got);
        }
        ::close(fd);
    }
    maps[mapsSize] = '\0';
    std::size_t count = 0;
    for (const char* line = maps; *line != '\0' && count < kMaxRegions;) {
        const char* p = line;
        const std::uintptr_t start = hexAt(p);
        ++p; // '-'
        const std::uintptr_t end = hexAt(p);
        ++p; // ' '
        const bool writable = p[0] == 'r' && p[1] == 'w';
        const char* next = std::strchr(p, '\n');
        // strstr looks through all the remaining lines, so a hit counts only when it lies before
        // this line's end.
        const bool special =
            std::strstr(p, "[vvar]") != nullptr && (next == nullptr || std::strstr(p, "[vvar]") < next);
        if (writable && !special && !(start >= own.start && end <= own.end)) {
            regions[count++] = Region{start, end};
        }
        line = next ? next + 1 : p + std::strlen(p);
    }

    const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    bool found = false;
    // Only this byte is unscrambled. The others are compared by XORing the memory's byte with the
    // key, so no plain copy of the secret is built here.
    const std::uint8_t first = secret.bytes[0] ^ secret.key;
    for (std::size_t r = 0; r < count && mem >= 0 && !found; ++r) {
        for (std::uintptr_t at = regions[r].start; at < regions[r].end && !found; at += kChunk) {
            // Each read goes length - 1 bytes past the chunk, so a match that straddles two chunks
            // is seen whole. With a length of 29, a match starting at the chunk's last byte needs
            // exactly the 28 extra ones.
            const std::size_t want = std::min<std::uintptr_t>(kChunk + length - 1, regions[r].end - at);
            const ssize_t got = ::pread(mem, buffer, want, static_cast<off_t>(at));
            if (got <= 0) {
                break;
            }
            const auto size = static_cast<std::size_t>(got);
            for (std::size_t i = 0; i + length <= size && !found; ++i) {
                if (buffer[i] != first) {
                    continue;
                }
                // Byte j lies in piece j / pieceBytes: with pieces of 2 and a stride of 8, byte 5
                // is at 2 * 8 + 1 = 17 from i.
                std::size_t j = 1;
                while (j < secret.bytes.size() &&
                       (buffer[i + j / pieceBytes * stride + j % pieceBytes] ^ secret.key) == secret.bytes[j]) {
                    ++j;
                }
                found = j == secret.bytes.size();
            }
        }
    }
    if (mem >= 0) {
        ::close(mem);
    }
    ::munmap(mapped, total);
    return found;
}

} // namespace mirelith::testing
