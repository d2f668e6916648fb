#pragma once

#include <string>
#include <vector>

namespace mirelith::testing {

struct ProcessResult {
    int exitCode = -1; // -1 when killed by a signal
    std::string out;
    std::string err;
};

// Runs program with args (no shell), feeding input on standard input, and waits for it.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = {}, const std::string& workingDir = {});

} // namespace mirelith::testing
