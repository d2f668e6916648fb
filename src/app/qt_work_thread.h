#pragma once

#include "app/event_pump.h"
#include "window/work_thread.h"

namespace mirelith::app {

// Work on a thread of its own while the window's thread waits for events through the pump, woken
// by a queued call when the work ends. Exit stops the pump: the work's own pump then says stop,
// and the window's thread waits for the work to end before it goes on, so nothing it uses
// is freed under it.
class QtWorkThread : public WorkThread {
public:
    explicit QtWorkThread(EventPump& pump) : pump_(pump) {}

    bool run(const std::function<void(const Pump& pump)>& work) override;

private:
    EventPump& pump_;
};

} // namespace mirelith::app
