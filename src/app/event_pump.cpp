/*
 * Runs Qt's event loop in short rounds from inside long work, until stop() sets stopped_.
 */
#include "app/event_pump.h"

#include <QCoreApplication>

namespace mirelith::app {

bool EventPump::pump() {
    if (stopped_) {
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ >= interval_) {
        // Set before the events run, so a pump() called from one of their handlers within the
        // interval does not process events again.
        last_ = now;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (hook_) {
            hook_();
        }
    }
    return !stopped_;
}

bool EventPump::waitUntil(const std::function<bool()>& done) {
    while (!stopped_ && !done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (hook_) {
            hook_();
        }
    }
    return !stopped_;
}

} // namespace mirelith::app
