#include "cli/no_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace mirelith::cli {

void refuseDumpsAndTracing() {
    // Not dumpable: no core under the usual fs.suid_dumpable=0, to a file or to a core_pattern
    // pipe (systemd-coredump, apport), which the size limit alone does not stop; and no ptrace
    // by the same user. The limit covers fs.suid_dumpable=2, where such a process still leaves
    // a core file, readable by root.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    rlimit core{};
    if (::getrlimit(RLIMIT_CORE, &core) == 0) {
        core.rlim_cur = 0;
        ::setrlimit(RLIMIT_CORE, &core);
    }
}

} // namespace mirelith::cli
