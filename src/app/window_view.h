#pragma once

#include "carrier/command_host.h"

#include <string>

namespace mirelith::app {

// What the window's own steps need beyond the Hide and Reveal services: the other text boxes.
// Texts are single-byte; a line break is "\r\n".
class WindowView : public CommandHost {
public:
    virtual std::string keyText() = 0;
    virtual void setKeyText(const std::string& text) = 0;
    // Fires the plaintext box's change signal, as typing does.
    virtual void setPlaintextText(const std::string& text) = 0;
    virtual std::string ciphertextText() = 0;
};

} // namespace mirelith::app
