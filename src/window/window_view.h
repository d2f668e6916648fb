#pragma once

#include "base/result.h"
#include "carrier/command_host.h"

#include <string>

namespace mirelith {

// The boxes of the window as its own steps reach them; Hide and Reveal reach the window through
// a CommandHost instead. Texts are single-byte; a line break is "\r\n".
class WindowView {
public:
    virtual ~WindowView() = default;

    virtual std::string plaintextText() = 0;
    // Fires the plaintext box's change signal, as typing does.
    virtual void setPlaintextText(const std::string& text) = 0;
    virtual std::string ciphertextText() = 0;
    virtual void setCiphertextText(const std::string& text) = 0;
    virtual std::string keyText() = 0;
    virtual void setKeyText(const std::string& text) = 0;
    // As CommandHost::loadPictureBox: on failure the box shows what it showed.
    virtual Status loadPictureBox(PictureBox box, const std::string& path) = 0;
    virtual void showMessage(const std::string& text, const std::string& title, MessageStyle style) = 0;
};

} // namespace mirelith
