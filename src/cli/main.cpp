#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "cli/cli_output.h"
#include "cli/command_text.h"

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    using namespace mirelith::cli;
    // Past a file-size limit, let the write fail with EFBIG and be reported, not kill the process.
    std::signal(SIGXFSZ, SIG_IGN);
    Output out(stdout, "standard output");
    Output err(stderr, "standard error");
    std::vector<std::string> args(argv + 1, argv + argc);
    auto options = parseArguments(args);
    if (!options) {
        err.print("mirelith-cli: %s\n%s", options.message().c_str(), usageText().c_str());
        return closeOutputs(2, out, err);
    }
    return closeOutputs(runCli(options.value(), stdin, out, err), out, err);
}
