#pragma once

namespace mirelith {

enum class CommandOutcome {
    Completed, // the command ran to its end
    Refused,   // a foreseen check stopped it, with its message box
    Failed,    // a file could not be loaded or saved, reported in a message box
    Aborted,   // the program is ending, or another command (in the window, another step) is under way
    Cancelled, // the user cancelled a dialog it asked; nothing changed
};

} // namespace mirelith
