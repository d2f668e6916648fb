#pragma once

#include <functional>

namespace mirelith {

// Called between chunks of a long read or write so a window can answer; returning false
// stops the work (the program is ending).
using Pump = std::function<bool()>;

} // namespace mirelith
