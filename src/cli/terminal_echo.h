#pragma once

#include "base/result.h"

#include <termios.h>

namespace mirelith::cli {

// Turns a terminal's echo off while a passphrase is typed, and on again afterwards: when the
// guard ends, and also when a signal (Ctrl-C, a hang-up, a kill) ends the program first, so the
// shell is never left without echo. One guard at a time.
class TerminalEcho {
public:
    static Result<TerminalEcho> turnOff(int fd);

    TerminalEcho(TerminalEcho&& other) noexcept;
    TerminalEcho& operator=(TerminalEcho&&) = delete;
    TerminalEcho(const TerminalEcho&) = delete;
    TerminalEcho& operator=(const TerminalEcho&) = delete;
    ~TerminalEcho();

    void restore();

private:
    explicit TerminalEcho(int fd) : fd_(fd) {}

    int fd_ = -1;
};

} // namespace mirelith::cli
