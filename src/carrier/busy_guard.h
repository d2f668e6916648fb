#pragma once

#include "carrier/command_outcome.h"

namespace mirelith {

// Raises a busy flag for its lifetime, so events let through by the pump start no other step.
class BusyGuard {
public:
    explicit BusyGuard(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyGuard() { busy_ = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    bool& busy_;
};

// Hide and Reveal's one rule: a command started while another runs (from an event the running
// one let through) is turned away; otherwise it runs with commandRunning raised.
template <typename Command> CommandOutcome runAlone(bool& commandRunning, Command&& command) {
    if (commandRunning) {
        return CommandOutcome::Aborted;
    }
    const BusyGuard guard(commandRunning);
    return command();
}

} // namespace mirelith
