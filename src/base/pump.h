#pragma once

#include "base/result.h"

#include <functional>

namespace mirelith {

// Called between chunks of a long read or write so a window can answer; returning false
// stops the work (the program is ending).
using Pump = std::function<bool()>;

// What work stopped by its pump returns; callers add the file's path.
inline Error cancelledByPump() {
    return Error{"cancelled", ErrorKind::Cancelled};
}

} // namespace mirelith
