#pragma once

#include "base/file_descriptor.h"
#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Reads that stop at a bound, for inputs whose size nothing else limits: a pipe, a device or a
// huge file costs no more than the bound.
namespace mirelith {

// Up to maxBytes from the file position; whatever follows stays unread. A caller that takes n
// bytes asks for n + 1 to learn that there were more.
Result<std::string> readAtMost(int fd, std::size_t maxBytes);

// The first line of fd read into the start of into, and its length: the bytes before the first
// line feed, or all of them when none comes. into holds the longest line taken and one byte
// more, for its line feed or for the byte that shows it is longer; bytes after the line feed
// may follow it there. Reads one read at a time, so a line typed at a terminal ends the wait,
// and never past into: the line is held nowhere else, for one that must stay in locked memory.
// A longer line is refused: "the first line is longer than <into.size() - 1> bytes", a Limit
// error.
Result<std::size_t> readFirstLineInto(int fd, std::span<std::uint8_t> into);

// The same, for a line of at most maxBytes held in a string.
Result<std::string> readFirstLine(int fd, std::size_t maxBytes);

// path opened for reading; errors read "<path>: <reason>".
Result<FileDescriptor> openForReading(const std::string& path);

// Every byte of a regular file of at most maxBytes. A FIFO, socket, device or folder, and a
// larger file (a Limit error), are refused before a byte is read; the open does not wait for a
// FIFO's writer. Errors read "<path>: <reason>".
Result<std::string> readRegularFile(const std::string& path, std::size_t maxBytes);

} // namespace mirelith
