#include "cli/output_folder.h"

#include "base/posix_io.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirelith::cli {

Status checkOutputFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    // Through the folder's own "." entry, so that a file on the way fails as "Not a directory", as
    // the save's open of the folder does; writing and searching are what adding a file takes.
    if (::faccessat(AT_FDCWD, (folder + "/.").c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return pathError(path, systemError(errno));
    }
    // What is already at path is refused as the save refuses it: a folder, a pipe or a device.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return pathError(path, systemError(EISDIR));
        }
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            return pathError(path, "not a regular file", ErrorKind::Io);
        }
    }
    return Status::ok();
}

} // namespace mirelith::cli
