/*
 * Passes bytes to a stdio stream and keeps the errno of the first call that fails, while later
 * writes still go ahead. The error surfaces in close(), which closeOutputs turns into the exit
 * status. A null stream makes every write a no-op.
 */
#include "cli/cli_output.h"

#include "base/posix_io.h"

#include <cerrno>
#include <cstdarg>

namespace mirelith::cli {

void Output::keepFirst(int code) {
    // Zero means "no error yet", so a failure that left errno at 0 is kept as EIO.
    if (firstError_ == 0) {
        firstError_ = code != 0 ? code : EIO;
    }
}

void Output::write(std::string_view bytes) {
    if (file_ == nullptr || bytes.empty()) {
        return;
    }
    // A stale errno from an earlier call would otherwise be taken for the reason of this failure.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        keepFirst(errno);
    }
}

void Output::print(const char* format, ...) {
    if (file_ == nullptr) {
        return;
    }
    std::va_list arguments;
    va_start(arguments, format);
    errno = 0;
    const int written = std::vfprintf(file_, format, arguments);
    va_end(arguments);
    if (written < 0) {
        keepFirst(errno);
    }
}

void Output::flush() {
    errno = 0;
    if (file_ != nullptr && std::fflush(file_) != 0) {
        keepFirst(errno);
    }
}

Status Output::close() {
    if (file_ != nullptr) {
        errno = 0;
        if (std::fflush(file_) != 0) {
            keepFirst(errno);
        }
        errno = 0;
        if (std::fclose(file_) != 0) {
            keepFirst(errno);
        }
        // A second close() skips the stream and returns the same result again.
        file_ = nullptr;
    }
    if (firstError_ != 0) {
        return pathError(name_, systemError(firstError_));
    }
    return Status::ok();
}

int closeOutputs(int status, Output& out, Output& err) {
    // out goes first, while err is still open to carry the message. A status that is already
    // nonzero is kept: 2 stays 2.
    if (Status closed = out.close(); !closed) {
        err.print("mirelith-cli: %s\n", closed.message().c_str());
        status = status == 0 ? 1 : status;
    }
    if (Status closed = err.close(); !closed) {
        status = status == 0 ? 1 : status;
    }
    return status;
}

} // namespace mirelith::cli
