#include "cli/terminal_echo.h"

#include "base/posix_io.h"

#include <csignal>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace mirelith::cli {
namespace {

constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

// What the signal handler needs, set while a guard is on.
volatile std::sig_atomic_t echoOffFd = -1;
struct termios savedMode {};
struct termios quietMode {};
std::array<struct sigaction, kEndingSignals.size()> savedActions{};

void restoreAndRedeliver(int signal) {
    const int savedErrno = errno;
    const int fd = echoOffFd;
    if (fd >= 0) {
        ::tcsetattr(fd, TCSAFLUSH, &savedMode);
    }
    // The program ends, or stops, as the signal meant, with the terminal as it was.
    struct sigaction handler {};
    ::sigaction(signal, nullptr, &handler);
    std::signal(signal, SIG_DFL);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal);
    ::sigprocmask(SIG_UNBLOCK, &just, nullptr);
    ::raise(signal);
    // Only a stop comes back here: echo goes off again for the rest of the passphrase.
    ::sigaction(signal, &handler, nullptr);
    if (fd >= 0) {
        ::tcsetattr(fd, TCSAFLUSH, &quietMode);
    }
    errno = savedErrno;
}

} // namespace

Result<TerminalEcho> TerminalEcho::turnOff(int fd) {
    if (::tcgetattr(fd, &savedMode) != 0) {
        return systemError(errno);
    }
    struct sigaction action {};
    action.sa_handler = restoreAndRedeliver;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        ::sigaction(kEndingSignals[i], &action, &savedActions[i]);
    }
    echoOffFd = fd;
    quietMode = savedMode;
    // ECHONL still shows the line end, so what comes next starts on a line of its own.
    quietMode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quietMode.c_lflag |= ECHONL;
    if (::tcsetattr(fd, TCSAFLUSH, &quietMode) != 0) {
        const int code = errno;
        TerminalEcho undo(fd);
        return systemError(code);
    }
    return TerminalEcho(fd);
}

TerminalEcho::TerminalEcho(TerminalEcho&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

TerminalEcho::~TerminalEcho() {
    restore();
}

void TerminalEcho::restore() {
    if (fd_ < 0) {
        return;
    }
    ::tcsetattr(fd_, TCSAFLUSH, &savedMode);
    echoOffFd = -1;
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        ::sigaction(kEndingSignals[i], &savedActions[i], nullptr);
    }
    fd_ = -1;
}

} // namespace mirelith::cli
