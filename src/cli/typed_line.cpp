#include "cli/typed_line.h"

#include "base/posix_io.h"

#include <cerrno>
#include <csignal>
#include <string>

#include <poll.h>
#include <unistd.h>

namespace mirelith::cli {
namespace {

bool isKey(const termios& mode, int key, std::uint8_t byte) {
    const cc_t set = mode.c_cc[key];
    return set != _POSIX_VDISABLE && set == byte;
}

bool isContinuation(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// What word erase takes, after what comes between words.
bool isWordByte(std::uint8_t byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte == '_';
}

bool endsLine(const termios& mode, std::uint8_t byte) {
    return byte == '\n' || isKey(mode, VEOF, byte) || isKey(mode, VEOL, byte) || isKey(mode, VEOL2, byte);
}

// The typed line so far, at most into.size() bytes; past them only the kill key takes it back.
class Line {
public:
    Line(std::span<std::uint8_t> into, bool utf8) : into_(into), utf8_(utf8) {}

    void add(std::uint8_t byte) {
        if (have_ < into_.size()) {
            into_[have_++] = byte;
        } else {
            tooLong_ = true;
        }
    }
    void eraseCharacter() {
        while (!tooLong_ && have_ > 0) {
            --have_;
            if (!utf8_ || !isContinuation(into_[have_])) {
                break;
            }
        }
    }
    void eraseWord() {
        bool inWord = false;
        while (!tooLong_ && have_ > 0) {
            const bool word = isWordByte(into_[have_ - 1]);
            if (!word && inWord) {
                break;
            }
            inWord = inWord || word;
            --have_;
        }
    }
    void clear() {
        have_ = 0;
        tooLong_ = false;
    }
    std::size_t size() const { return have_; }
    bool tooLong() const { return tooLong_; }

private:
    std::span<std::uint8_t> into_;
    bool utf8_;
    std::size_t have_ = 0;
    bool tooLong_ = false;
};

// The stop signals, held back while the line is read and let through only while it waits for a
// key: a byte read before a stop was typed before it, and none typed after it is lost.
class StopsHeld {
public:
    StopsHeld() {
        sigset_t stops;
        sigemptyset(&stops);
        for (int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
            sigaddset(&stops, signal);
        }
        ::sigprocmask(SIG_BLOCK, &stops, &waiting_);
    }
    ~StopsHeld() { ::sigprocmask(SIG_SETMASK, &waiting_, nullptr); }
    StopsHeld(const StopsHeld&) = delete;
    StopsHeld& operator=(const StopsHeld&) = delete;

    // Waits for a key or a signal.
    int wait(pollfd& ready) { return ::ppoll(&ready, 1, nullptr, &waiting_); }
    // Runs step with the stops let through: echo off from the background must stop the
    // program, not turn off the echo of whoever has the terminal.
    Status letThrough(const std::function<Status()>& step) {
        sigset_t held;
        ::sigprocmask(SIG_SETMASK, &waiting_, &held);
        Status done = step();
        ::sigprocmask(SIG_SETMASK, &held, nullptr);
        return done;
    }

private:
    sigset_t waiting_{};
};

} // namespace

Result<std::size_t> readTypedLine(TerminalEcho& quiet, std::span<std::uint8_t> into,
                                  const std::function<void()>& prompt) {
    const int fd = quiet.fd();
    const termios& mode = quiet.mode();
    const bool extended = (mode.c_lflag & IEXTEN) != 0;
    // Each byte arrives in the spare byte, so none is held outside into.
    std::uint8_t& next = into[into.size() - 1];
    Line line(into.first(into.size() - 1), (mode.c_iflag & IUTF8) != 0);
    bool literal = false;
    StopsHeld held;
    std::sig_atomic_t stops = quiet.stops();
    Status failed;
    for (;;) {
        if (quiet.stops() != stops || !quiet.isQuiet()) {
            // A stop, here or since the prompt showed. The terminal dropped what was not read
            // yet; what was read goes too, and the line starts again under a new prompt once
            // echo is off again.
            if (failed = held.letThrough([&] { return quiet.resume(); }); !failed) {
                break;
            }
            stops = quiet.stops();
            line.clear();
            literal = false;
            prompt();
            continue;
        }
        pollfd ready{fd, POLLIN, 0};
        if (held.wait(ready) < 0) {
            if (errno == EINTR) {
                continue;
            }
            failed = systemError(errno);
            break;
        }
        const ssize_t got = ::read(fd, &next, 1);
        if (got < 0 && errno == EIO && ::tcgetpgrp(fd) != ::getpgrp()) {
            // In the background without having stopped: stop as a read from there would.
            ::raise(SIGTTIN);
            continue;
        }
        if (got < 0 && errno != EINTR) {
            failed = systemError(errno);
            break;
        }
        // Nothing to read and nothing more to come: the terminal hung up.
        if (got == 0 && (ready.revents & (POLLHUP | POLLERR)) != 0) {
            break;
        }
        if (got <= 0) {
            continue;
        }
        if (literal) {
            literal = false;
        } else if (endsLine(mode, next)) {
            break;
        } else if (isKey(mode, VERASE, next)) {
            line.eraseCharacter();
            continue;
        } else if (isKey(mode, VKILL, next)) {
            line.clear();
            continue;
        } else if (extended && isKey(mode, VWERASE, next)) {
            line.eraseWord();
            continue;
        } else if (extended && isKey(mode, VLNEXT, next)) {
            literal = true;
            continue;
        } else if (extended && isKey(mode, VREPRINT, next)) {
            continue;
        }
        line.add(next);
    }
    next = 0;
    if (!failed) {
        return failed.error();
    }
    if (line.tooLong()) {
        return Error{"longer than " + std::to_string(into.size() - 1) + " bytes", ErrorKind::Limit};
    }
    return line.size();
}

} // namespace mirelith::cli
