#pragma once

#include "carrier/box_pictures.h"
#include "carrier/command_host.h"
#include "cli/cli_output.h"

#include <string>

namespace mirelith::cli {

// Hide and Reveal's host in a shell: no picture is shown; messages go to standard output
// (completion) or standard error (refusals and failures), prefixed "mirelith-cli: ".
class CliHost : public CommandHost {
public:
    CliHost(Output& out, Output& err) : out_(out), err_(err) {}

    // Large pictures stay in their files: a command touches only a few thousand pixels. No box
    // is shown, and Hide refuses a plaintext image that is not 24-bit before it reads a pixel,
    // so of such a picture only the header is read. Once a picture is saved, loads do nothing:
    // Hide then reloads both boxes for a window to show, which here would only let a source
    // removed or changed since the save turn a cipher image saved whole into a failure.
    Status loadPictureBox(PictureBox box, const std::string& path) override {
        if (saved_) {
            return Status::ok();
        }
        return boxes_.load(box, path, {}, LoadMode::Paged, box == PictureBox::Plaintext ? Corner{0, 0} : Corner{});
    }
    BitmapInfo readBitmapInfo(PictureBox box) override { return boxes_.picture(box).info(); }
    Bitmap& openPixelContext(PictureBox box) override { return boxes_.picture(box); }
    // The pixels are the picture's own; there is nothing to hand back.
    void closePixelContext(PictureBox) override {}
    // No box shows the picture.
    void repaintPictureBox(PictureBox) override {}
    Status savePictureFile(PictureBox box, const std::string& path) override {
        Status written = boxes_.save(box, path);
        saved_ = saved_ || static_cast<bool>(written);
        return written;
    }
    void showMessage(const std::string& text, const std::string& title, MessageStyle style) override;
    // A shell sends no events to handle, and a signal ends the process without asking.
    bool pumpEvents() override { return true; }
    std::string plaintextText() override { return plaintext; }
    void setCiphertextText(const std::string& text) override { ciphertext = text; }

    std::string plaintext;
    std::string ciphertext;

private:
    BoxPictures boxes_;
    bool saved_ = false;
    Output& out_;
    Output& err_;
};

} // namespace mirelith::cli
