#pragma once

#include "carrier/command_host.h"
#include "carrier/command_outcome.h"
#include "carrier/window_state.h"

#include <string>

namespace mirelith {

// "Hide ==>": checks, embeds strPayload in the plaintext image and saves the cipher image at
// outputPath, or beside the image under cipherPathFor(strImagePath) when outputPath is empty.
CommandOutcome runHide(WindowState& state, CommandHost& host, const std::string& outputPath = {});

} // namespace mirelith
