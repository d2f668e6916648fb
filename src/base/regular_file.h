#pragma once

#include "base/file_descriptor.h"
#include "base/result.h"

#include <string>

#include <sys/stat.h>

namespace mirelith {

// A regular file open for reading, and what fstat said of it once it was open.
struct RegularFile {
    FileDescriptor fd;
    struct stat about;
};

// path opened for reading, refused unless it is a regular file. The open does not wait, so a
// FIFO without a writer or a device cannot hold the program up; reads then block as usual.
// Errors read "<path>: <reason>": "Is a directory" for a folder and "not a regular file" for a
// FIFO, socket or device, both Io errors like the system's own.
Result<RegularFile> openRegularFile(const std::string& path);

} // namespace mirelith
