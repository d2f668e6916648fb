#pragma once

#include "window_services.h"
#include "window_state.h"

#include <string>

namespace mirelith {

enum class CommandOutcome {
    Completed, // the command ran to its end
    Refused,   // a foreseen check stopped it, with its message box
    Failed,    // a file could not be loaded or saved, reported in a message box
    Aborted,   // the program is ending, or another command is running
};

// "Hide ==>": checks, embeds strPayload in the plaintext image and saves the cipher image at
// outputPath, or beside the image under cipherPathFor(strImagePath) when outputPath is empty.
CommandOutcome runHide(WindowState& state, WindowServices& services, const std::string& outputPath = {});

// "<== Reveal": reads the message in the image at strCipherPath into the ciphertext box.
CommandOutcome runReveal(WindowState& state, WindowServices& services);

} // namespace mirelith
