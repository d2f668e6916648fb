#pragma once

#include "base/file_descriptor.h"
#include "base/result.h"

#include <cstddef>
#include <string>

// Reads that stop at a bound, for inputs whose size nothing else limits: a pipe, a device or a
// huge file costs no more than the bound.
namespace mirelith {

// Up to maxBytes from the file position; whatever follows stays unread. A caller that takes n
// bytes asks for n + 1 to learn that there were more.
Result<std::string> readAtMost(int fd, std::size_t maxBytes);

// The bytes before the first line feed, or all of them when none comes. Reads at most
// maxBytes + 1 bytes, one read at a time so a line typed at a terminal ends the wait; a longer
// line is refused (a Limit error).
Result<std::string> readFirstLine(int fd, std::size_t maxBytes);

// path opened for reading; errors read "<path>: <reason>".
Result<FileDescriptor> openForReading(const std::string& path);

// Every byte of a regular file of at most maxBytes. A FIFO, socket, device or folder, and a
// larger file (a Limit error), are refused before a byte is read; the open does not wait for a
// FIFO's writer. Errors read "<path>: <reason>".
Result<std::string> readRegularFile(const std::string& path, std::size_t maxBytes);

} // namespace mirelith
