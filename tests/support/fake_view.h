#pragma once

#include "window/window_view.h"

#include <functional>
#include <string>
#include <vector>

namespace mirelith::testing {

// The window's boxes for the controller: texts held in fields, every change recorded as one line,
// e.g. "key ZEBRA...", "plaintext hello", "load cipher /x.bmp",
// "message Error Open Image File: /x.bmp: not a BMP file". Reads are not recorded.
class FakeView : public WindowView {
public:
    std::string plaintextText() override { return plaintext; }
    // Runs onPlaintextChange after the change, as the box's change signal does.
    void setPlaintextText(const std::string& text) override;
    std::string ciphertextText() override { return ciphertext; }
    void setCiphertextText(const std::string& text) override;
    std::string keyText() override { return key; }
    void setKeyText(const std::string& text) override;
    // onLoad's result, or success when there is none; no file is read.
    Status loadPictureBox(PictureBox box, const std::string& path) override;
    void showMessage(const std::string& text, const std::string& title, MessageStyle style) override;

    std::string plaintext;
    std::string ciphertext;
    std::string key;
    std::function<void()> onPlaintextChange;
    // Runs inside each load, as events the load lets through would.
    std::function<Status(PictureBox box, const std::string& path)> onLoad;
    std::vector<std::string> log;
};

} // namespace mirelith::testing
