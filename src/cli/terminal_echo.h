#pragma once

#include "base/result.h"

#include <csignal>

#include <termios.h>

namespace mirelith::cli {

// Puts a terminal in the mode a passphrase is typed in, echo off and the bytes handed over as
// they come, and back as it was afterwards: when the guard ends, and also when a signal ends or
// stops the program first, so the shell is never left without echo. Every signal whose default
// ends or stops the program is caught while the guard is on, unless something else already
// handles or ignores it. A caught signal puts the terminal back, from a background process
// group too, and then does what it would have done: the exit status is the signal's. After a
// stop the reader calls resume() to turn echo off again. One guard at a time.
class TerminalEcho {
public:
    static Result<TerminalEcho> turnOff(int fd);

    TerminalEcho(TerminalEcho&& other) noexcept;
    TerminalEcho& operator=(TerminalEcho&&) = delete;
    TerminalEcho(const TerminalEcho&) = delete;
    TerminalEcho& operator=(const TerminalEcho&) = delete;
    ~TerminalEcho();

    void restore();

    int fd() const { return fd_; }
    // The terminal's own mode, whose keys edit the line.
    const termios& mode() const;
    // How many times the program has stopped and gone on since the guard started.
    std::sig_atomic_t stops() const;
    // Whether echo is off: not after a stop until resume().
    bool isQuiet() const;
    // Echo off again after a stop. From a background process group the program stops again
    // (SIGTTOU) until it is in the foreground, so it never turns off the echo of a terminal that
    // someone else is using.
    Status resume();

private:
    explicit TerminalEcho(int fd) : fd_(fd) {}

    int fd_ = -1;
};

} // namespace mirelith::cli
