#include "cli/cli_commands.h"
#include "cli/cli_options.h"

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    // Past a file-size limit, let the write fail with EFBIG and be reported, not kill the process.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    auto options = mirelith::cli::parseArguments(args);
    if (!options) {
        std::fprintf(stderr, "mirelith-cli: %s\n%s", options.message().c_str(), mirelith::cli::kUsage);
        return 2;
    }
    return mirelith::cli::runCli(options.value(), stdin, stdout, stderr);
}
