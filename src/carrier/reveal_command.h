#pragma once

#include "carrier/command_host.h"
#include "carrier/command_outcome.h"
#include "carrier/window_state.h"

namespace mirelith {

// "<== Reveal": reads the message in the image at strCipherPath into the ciphertext box.
CommandOutcome runReveal(WindowState& state, CommandHost& host);

} // namespace mirelith
