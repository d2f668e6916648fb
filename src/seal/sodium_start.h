#pragma once

#include "base/result.h"

namespace mirelith::seal {

// Starts libsodium once for the process; every later call only reports how that went.
Status startSodium();

} // namespace mirelith::seal
