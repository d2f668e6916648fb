#pragma once

#include "base/pump.h"

#include <chrono>
#include <functional>

namespace mirelith::app {

// Lets the window answer during long work: handles pending events at most once an interval,
// and tells the work to stop once the program is ending. The work offers a pump as often as it
// likes (Hide once a pixel, the BMP file code once a chunk); this is the one place that thins
// those offers out.
class EventPump {
public:
    // Often enough to keep painting smooth, rarely enough to cost nothing next to the work.
    static constexpr std::chrono::milliseconds kDefaultInterval{5};

    // False once stop() has been called, before or during the events it handled.
    bool pump();
    // Handles events as they come until done() or stop(), sleeping between them rather than
    // spinning; done() is asked again after each round. False once stopped.
    bool waitUntil(const std::function<bool()>& done);
    // A Pump for the BMP file code.
    Pump asPump() {
        return [this] { return pump(); };
    }

    void stop() { stopped_ = true; }
    bool stopped() const { return stopped_; }

    void setInterval(std::chrono::milliseconds interval) { interval_ = interval; }
    // Runs after each round of handled events, as if the user had acted then.
    void setHook(std::function<void()> hook) { hook_ = std::move(hook); }

private:
    bool stopped_ = false;
    std::chrono::milliseconds interval_ = kDefaultInterval;
    std::chrono::steady_clock::time_point last_{};
    std::function<void()> hook_;
};

} // namespace mirelith::app
