#pragma once

#include "carrier/window_state.h"

namespace mirelith {

// Marks a command as running for its lifetime.
class CommandGuard {
public:
    explicit CommandGuard(WindowState& state) : state_(state) { state_.commandRunning = true; }
    ~CommandGuard() { state_.commandRunning = false; }
    CommandGuard(const CommandGuard&) = delete;
    CommandGuard& operator=(const CommandGuard&) = delete;

private:
    WindowState& state_;
};

} // namespace mirelith
