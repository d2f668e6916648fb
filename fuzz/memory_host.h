#pragma once

#include "carrier/command_host.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mirelith::fuzz {

// Hide and Reveal's host over files held in memory: loading decodes the bytes (within
// inputLimits), saving encodes the picture back into them. Misuse of pixel contexts is recorded
// rather than trusted.
class MemoryHost : public CommandHost {
public:
    Status loadPictureBox(PictureBox box, const std::string& path) override;
    BitmapInfo readBitmapInfo(PictureBox box) override { return picture(box).info(); }
    Bitmap& openPixelContext(PictureBox box) override;
    void closePixelContext(PictureBox box) override;
    // Nothing is shown, so there is nothing to repaint.
    void repaintPictureBox(PictureBox) override {}
    Status savePictureFile(PictureBox box, const std::string& path) override;
    void showMessage(const std::string& text, const std::string& title, MessageStyle style) override;
    // No events arrive, and nothing ends a run early.
    bool pumpEvents() override { return true; }
    std::string plaintextText() override { return plaintext; }
    void setCiphertextText(const std::string& text) override;

    Bitmap& picture(PictureBox box) { return box == PictureBox::Plaintext ? pictures_[0] : pictures_[1]; }
    // No context left open, none opened twice or closed without being open.
    bool contextsBalanced() const { return !misused_ && !open_[0] && !open_[1]; }

    std::map<std::string, std::vector<std::uint8_t>> files;
    std::string plaintext;
    std::string ciphertext;
    int ciphertextSets = 0;
    std::vector<std::string> messages; // "title: text"

private:
    Bitmap pictures_[2];
    bool open_[2] = {false, false};
    bool misused_ = false;
};

} // namespace mirelith::fuzz
