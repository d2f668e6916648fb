#include "cli/terminal_echo.h"

#include "base/posix_io.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace mirelith::cli {
namespace {

// The signals whose default neither ends nor stops the program, and the two no program can
// catch. Every other one is caught while echo is off: the terminating ones (SIGPIPE, SIGALRM,
// SIGUSR1, the real-time ones...), those that dump a core (SIGQUIT, SIGABRT...) and the stops
// (SIGTSTP, SIGTTIN, SIGTTOU).
constexpr std::array kHarmless = {SIGKILL, SIGSTOP, SIGCONT, SIGCHLD, SIGURG, SIGWINCH};

bool endsOrStops(int signal) {
    return std::find(kHarmless.begin(), kHarmless.end(), signal) == kHarmless.end();
}

// What the signal handler needs. The terminal, while a guard is on.
volatile std::sig_atomic_t guardFd = -1;
// Set before echo goes off and cleared once it is back, so a signal in between restores a mode
// that may not have changed yet rather than miss one that has.
volatile std::sig_atomic_t quiet = 0;
volatile std::sig_atomic_t stopCount = 0;
struct termios savedMode {};
struct termios quietMode {};
std::array<struct sigaction, NSIG> savedActions{};
std::array<bool, NSIG> caught{};

bool inForeground(int fd) {
    return ::tcgetpgrp(fd) == ::getpgrp();
}

// The terminal as it was. SIGTTOU is blocked meanwhile: from a background process group (after
// Ctrl-Z, then `kill %1`) the tcsetattr would otherwise stop the program for good instead of
// letting the signal end it. Unread input is dropped only in the foreground, where it is the
// rest of a passphrase and not what the user types to the shell.
void putBack(int fd) {
    sigset_t ttou;
    sigset_t was;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &ttou, &was);
    ::tcsetattr(fd, inForeground(fd) ? TCSAFLUSH : TCSANOW, &savedMode);
    quiet = 0;
    ::sigprocmask(SIG_SETMASK, &was, nullptr);
}

// Echo off. From the background the tcsetattr sends SIGTTOU, which stops the program until it
// is in the foreground again, and then it tries again. No signal is blocked meanwhile, so a
// `kill` ends a program stopped here.
int turnQuiet(int fd) {
    for (;;) {
        quiet = 1;
        if (::tcsetattr(fd, TCSAFLUSH, &quietMode) == 0) {
            return 0;
        }
        const int code = errno;
        quiet = 0;
        if (code != EINTR) {
            errno = code;
            return -1;
        }
    }
}

void restoreAndRedeliver(int signal) {
    const int savedErrno = errno;
    const int fd = guardFd;
    if (fd >= 0 && quiet != 0) {
        putBack(fd);
    }
    // The program ends, or stops, as the signal meant, with the terminal as it was.
    struct sigaction own {};
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, &own);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal);
    ::sigprocmask(SIG_UNBLOCK, &just, nullptr);
    ::raise(signal);
    // Only a stop comes back here, once the program goes on. A signal sent meanwhile (the
    // shell's `kill` sends SIGCONT after it) waits until this returns, then ends the program.
    ::sigprocmask(SIG_BLOCK, &just, nullptr);
    ::sigaction(signal, &own, nullptr);
    stopCount = stopCount + 1;
    errno = savedErrno;
}

} // namespace

Result<TerminalEcho> TerminalEcho::turnOff(int fd) {
    if (::tcgetattr(fd, &savedMode) != 0) {
        return systemError(errno);
    }
    // Without the line discipline's editing the line is not cut at the terminal's line length
    // (4095 bytes); the reader edits it instead. A read takes what has come and does not wait,
    // so the reader waits instead, where a stop can reach it.
    quietMode = savedMode;
    quietMode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
    quietMode.c_cc[VMIN] = 0;
    quietMode.c_cc[VTIME] = 0;
    struct sigaction action {};
    action.sa_handler = restoreAndRedeliver;
    // No other signal interrupts the handler: it finds the terminal and the flag as they are.
    sigfillset(&action.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction& before = savedActions[static_cast<std::size_t>(signal)];
        bool& mine = caught[static_cast<std::size_t>(signal)];
        mine = false;
        // Some numbers belong to the C library and cannot be had. A signal that is ignored (SIGHUP
        // under nohup, SIGXFSZ here) or has a handler (a sanitizer's) is left as it is.
        if (!endsOrStops(signal) || ::sigaction(signal, nullptr, &before) != 0 || (before.sa_flags & SA_SIGINFO) != 0 ||
            before.sa_handler != SIG_DFL) {
            continue;
        }
        mine = ::sigaction(signal, &action, nullptr) == 0;
    }
    stopCount = 0;
    guardFd = fd;
    TerminalEcho guard(fd);
    if (turnQuiet(fd) != 0) {
        return systemError(errno);
    }
    return guard;
}

TerminalEcho::TerminalEcho(TerminalEcho&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

TerminalEcho::~TerminalEcho() {
    restore();
}

const termios& TerminalEcho::mode() const {
    return savedMode;
}

std::sig_atomic_t TerminalEcho::stops() const {
    return stopCount;
}

bool TerminalEcho::isQuiet() const {
    return quiet != 0;
}

Status TerminalEcho::resume() {
    if (turnQuiet(fd_) != 0) {
        return systemError(errno);
    }
    return Status::ok();
}

void TerminalEcho::restore() {
    if (fd_ < 0) {
        return;
    }
    // Nothing arrives between the terminal and the handlers going back, so a signal finds
    // either the guard whole or none.
    sigset_t all;
    sigset_t was;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &was);
    if (quiet != 0) {
        putBack(fd_);
    }
    guardFd = -1;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (caught[static_cast<std::size_t>(signal)]) {
            ::sigaction(signal, &savedActions[static_cast<std::size_t>(signal)], nullptr);
        }
    }
    ::sigprocmask(SIG_SETMASK, &was, nullptr);
    fd_ = -1;
}

} // namespace mirelith::cli
