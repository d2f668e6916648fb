#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace mirelith::testing {

// Where a program's standard output goes instead of the pipe the test reads.
enum class StandardOutput {
    Pipe,       // the test reads it into ChildResult::out
    Full,       // /dev/full: every write fails with ENOSPC
    Closed,     // descriptor 1 closed
    BrokenPipe, // a pipe whose reading end is already closed
};

// How a child differs from the test process before it does its work.
struct ChildSetup {
    // Run as uid and gid 65534 when the test runs as root, whom permissions do not stop.
    bool asNobody = false;
    std::optional<rlim_t> fileSizeLimit;          // RLIMIT_FSIZE, with SIGXFSZ ignored
    std::optional<rlim_t> addressSpaceLimit;      // RLIMIT_AS
    StandardOutput output = StandardOutput::Pipe; // runProgram only
    bool ignoreSigpipe = false;                   // runProgram only; ignored signals stay so across exec
    // Every linkat fails with EPERM (a seccomp filter, kept across exec), as where an unnamed file
    // cannot be given a name: no /proc, and no privilege to link a descriptor by itself.
    bool linksRefused = false;
    // SIGALRM ends the child after this many seconds, so one that hangs fails instead.
    std::optional<unsigned> deadlineSeconds;
    std::optional<mode_t> umask; // kept across exec
};

inline ChildSetup asNobody() {
    ChildSetup setup;
    setup.asNobody = true;
    return setup;
}

inline ChildSetup withFileSizeLimit(rlim_t bytes) {
    ChildSetup setup;
    setup.fileSizeLimit = bytes;
    return setup;
}

inline ChildSetup withLinksRefused() {
    ChildSetup setup;
    setup.linksRefused = true;
    return setup;
}

struct ChildResult {
    int exitCode = -1; // -1 when a signal ended it
    int signal = 0;
    std::string out;
    std::string err;
};

constexpr uid_t kNobody = 65534;

// Runs work in a forked child set up as asked; what work returns is the result's out. A child
// that cannot be set up exits with 126, one whose work throws with 125; both say why on err.
ChildResult runInChild(const ChildSetup& setup, const std::function<std::string()>& work);

// Runs program with args (no shell) and waits for it: input on its standard input, in workingDir
// (the test's own when empty), set up as asked. One that cannot start exits with 126 as above.
ChildResult runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input = {},
                       const std::string& workingDir = {}, const ChildSetup& setup = {});

// Starts program without waiting; standard input, output and error are /dev/null.
pid_t startProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workingDir);

} // namespace mirelith::testing
