#pragma once

#include "carrier/command_host.h"

#include <string>

namespace mirelith {

// The window's modal dialogs, behind one seam so tests can answer them without blocking.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // An OK-only message box; the icon follows style.
    virtual void showMessage(const std::string& text, const std::string& title, MessageStyle style) = 0;
    // The same box, returning at once: the window stays usable while it is up, its close box too.
    virtual void postMessage(const std::string& text, const std::string& title, MessageStyle style) {
        showMessage(text, title, style);
    }
    // A modal open dialog; initialName starts in its file-name field and filter is one extension
    // such as ".bmp". Returns the chosen name, or "" when cancelled.
    virtual std::string chooseOpenFile(const std::string& title, const std::string& initialName,
                                       const std::string& filter) = 0;
};

} // namespace mirelith
