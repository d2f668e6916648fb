#pragma once

#include "base/pump.h"

#include <functional>

namespace mirelith {

// Work too slow for the window's thread (a key derivation and what follows it), run on another.
class WorkThread {
public:
    virtual ~WorkThread() = default;

    // Runs work on a thread of its own and returns once it has ended, the window's events handled
    // meanwhile. The pump work is handed may be called from that thread; it says false once the
    // program is ending, and run then returns false, still only once work has ended.
    virtual bool run(const std::function<void(const Pump& pump)>& work) = 0;
};

} // namespace mirelith
