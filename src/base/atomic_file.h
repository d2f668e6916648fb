#pragma once

#include "base/result.h"

#include <functional>
#include <string>

#include <sys/types.h>

namespace mirelith {

// Fills a new file with the bytes to save, the descriptor at offset 0.
using FileWriter = std::function<Status(int fd)>;

// Writes a new file beside path with write, flushes it and renames it over path: path then holds
// the earlier file or the whole new one, and a failure leaves no temporary behind. A temporary
// that a killed save left beside path is removed by the next save to path. The new file
// keeps the permissions of the file it replaces; where there is none, it is made with newMode
// and gets what the umask (or the folder's default ACL) leaves of it, as open(2) gives: a copy
// passes its source's mode, as cp does. A symbolic link at path is replaced, never followed.
// Folders, pipes and devices are refused. Errors read "<path>: <reason>".
Status replaceFile(const std::string& path, const FileWriter& write, mode_t newMode = 0666);

// How the new file is made before it gets its name.
enum class TemporaryRoute {
    Unnamed,       // O_TMPFILE, linked to a hidden name just before the rename
    Named,         // a hidden named file from the start, for file systems without O_TMPFILE
    UnnamedCopied, // O_TMPFILE copied to a named file, for when it cannot be linked (no /proc)
};

// Unnamed unless a file system refuses it. Tests pick the others to run the fallbacks.
void setTemporaryRoute(TemporaryRoute route);
inline void setUnnamedTemporaries(bool allowed) {
    setTemporaryRoute(allowed ? TemporaryRoute::Unnamed : TemporaryRoute::Named);
}

// Points where a test holds a save up, to kill it there or to race another save against it.
enum class SaveStep {
    NamedUnclaimed, // a named temporary was just made, before it is locked
    BeforeRename,   // the temporary is whole, flushed, closed, named and still locked
};

// Tests only, set before any save starts: hook runs at each step.
void setSaveStepHook(std::function<void(SaveStep)> hook);

} // namespace mirelith
