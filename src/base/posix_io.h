#pragma once

#include "base/pump.h"
#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

// Reads, writes and copies on file descriptors that go on through interrupting signals and short
// transfers, and the errors they give. Everything else in the program calls these, never read(2)
// or write(2) itself.
namespace mirelith {

// Long reads and writes call their pump between chunks of this size.
inline constexpr std::size_t kPumpChunk = std::size_t{8} << 20;
// A byte limit that lets any file through.
inline constexpr std::size_t kAnySize = std::numeric_limits<std::size_t>::max();

// The strerror text for an errno value, without strerror's shared buffer.
std::string errnoText(int code);
// An Io error whose reason is that text; pathError names the file.
Error systemError(int code);

// One read from the file position, again when a signal interrupts it: what came, 0 at the end.
// For input that must not wait for more than is there, such as a line typed at a terminal.
Result<std::size_t> readSome(int fd, std::span<std::uint8_t> into);
// Reads from the file position until into is full or the file ends, and returns how many bytes
// came. The pump runs between chunks; returning false stops the read with a Cancelled error.
Result<std::size_t> readFull(int fd, std::span<std::uint8_t> into, const Pump& pump = {});
// The same from offset, leaving the file position alone.
Result<std::size_t> preadFull(int fd, std::span<std::uint8_t> into, std::uint64_t offset);
// Writes all of data at the file position, with the pump as for readFull.
Status writeFull(int fd, std::span<const std::uint8_t> data, const Pump& pump = {});
// Writes all of data at offset.
Status pwriteFull(int fd, std::span<const std::uint8_t> data, std::uint64_t offset);

// Copies the first size bytes of from to the same offsets of to, inside the kernel where it can,
// with the pump as for readFull. Holes in from stay holes in to, which must start empty and ends
// size bytes long. Returns the bytes copied: fewer than size when from ends sooner.
Result<std::uint64_t> copyBytes(int from, int to, std::uint64_t size, const Pump& pump = {});

// Copies bytes [start, end) of from as copyBytes does, leaving the length of to alone. Returns
// where the copy stopped: before end when from ends sooner.
Result<std::uint64_t> copyRange(int from, int to, std::uint64_t start, std::uint64_t end, const Pump& pump = {});

// A stretch of a file that may hold data, where holes are known; the end is not past a limit.
struct DataRun {
    std::uint64_t start;
    std::uint64_t end;
};
// The first such stretch at or after at, within limit; {limit, limit} when only a hole is left.
DataRun nextDataRun(int fd, std::uint64_t at, std::uint64_t limit);

// Everything from the file position to the end, which may not pass maxBytes (a Limit error).
Result<std::string> readToEnd(int fd, std::size_t maxBytes);

} // namespace mirelith
