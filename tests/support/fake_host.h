#pragma once

#include "carrier/box_pictures.h"
#include "carrier/command_host.h"

#include <functional>
#include <string>
#include <vector>

namespace mirelith::testing {

// Hide and Reveal's host in the tests: records every call as one line, e.g.
// "load plaintext /x.bmp", "message Warning HIDE: Image File Not Selected", "close cipher".
// Loads and saves run the pump between chunks of a large file, as the window's do.
class FakeHost : public CommandHost {
public:
    Status loadPictureBox(PictureBox box, const std::string& path) override;
    BitmapInfo readBitmapInfo(PictureBox box) override;
    Bitmap& openPixelContext(PictureBox box) override;
    void closePixelContext(PictureBox box) override;
    void repaintPictureBox(PictureBox box) override;
    Status savePictureFile(PictureBox box, const std::string& path) override;
    void showMessage(const std::string& text, const std::string& title, MessageStyle style) override;
    bool pumpEvents() override;
    std::string plaintextText() override { return plaintext; }
    void setCiphertextText(const std::string& text) override;

    // The log without "pump" lines, which depend on timing.
    std::vector<std::string> calls() const;
    int pumps() const { return pumps_; }
    int openContexts() const { return openContexts_; }

    std::string plaintext;
    std::string ciphertext;
    BoxPictures boxes;
    // Runs inside pumpEvents; its result is pumpEvents' result.
    std::function<bool()> onPump;
    std::vector<std::string> log;

private:
    int pumps_ = 0;
    int openContexts_ = 0;
};

std::string boxName(PictureBox box);

} // namespace mirelith::testing
