/*
 * Prints the error line on io.err and returns the exit status for the caller to pass on.
 */
#include "cli/command_exit.h"

#include "cli/command_text.h"

namespace mirelith::cli {

int usageError(const Streams& io, const std::string& why) {
    io.err.print("mirelith-cli: %s\n%s", why.c_str(), usageText().c_str());
    return kUsageError;
}

int failure(const Streams& io, const std::string& why) {
    io.err.print("mirelith-cli: %s\n", why.c_str());
    return kFailed;
}

int passphraseFailure(const Streams& io, const Error& error) {
    // A Usage error also prints the usage text and gives 2; other kinds give 1.
    return error.kind == ErrorKind::Usage ? usageError(io, error.message) : failure(io, error.message);
}

} // namespace mirelith::cli
