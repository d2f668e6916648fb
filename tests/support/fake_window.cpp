/*
 * Stands in for the window in tests: window calls are written to log in the order they come, while
 * picture work is passed on to boxes, which loads, saves and holds the pictures. What a test
 * checks is therefore the sequence of lines plus the state left in boxes and ciphertext.
 */
#include "fake_window.h"

namespace mirelith::testing {

std::string boxName(PictureBox box) {
    return box == PictureBox::Plaintext ? "plaintext" : "cipher";
}

Status FakeWindow::loadPictureBox(PictureBox box, const std::string& path) {
    log.push_back("load " + boxName(box) + " " + path);
    return boxes.load(box, path);
}

BitmapInfo FakeWindow::readBitmapInfo(PictureBox box) {
    log.push_back("info " + boxName(box));
    return boxes.picture(box).info();
}

Bitmap& FakeWindow::openPixelContext(PictureBox box) {
    log.push_back("open " + boxName(box));
    // Goes down again in closePixelContext, so it is back at zero once each open has had its
    // close.
    ++openContexts_;
    return boxes.picture(box);
}

void FakeWindow::closePixelContext(PictureBox box) {
    log.push_back("close " + boxName(box));
    --openContexts_;
}

void FakeWindow::repaintPictureBox(PictureBox box) {
    log.push_back("repaint " + boxName(box));
}

Status FakeWindow::savePictureFile(PictureBox box, const std::string& path) {
    log.push_back("save " + boxName(box) + " " + path);
    return boxes.save(box, path);
}

void FakeWindow::showMessage(const std::string& text, const std::string& title, MessageStyle style) {
    log.push_back("message " + std::to_string(static_cast<int>(style)) + " " + title + ": " + text);
}

bool FakeWindow::pumpEvents() {
    log.push_back("pump");
    ++pumps_;
    return onPump ? onPump() : true;
}

void FakeWindow::setCiphertextText(const std::string& text) {
    log.push_back("ciphertext " + text);
    ciphertext = text;
}

std::vector<std::string> FakeWindow::calls() const {
    std::vector<std::string> out;
    for (const std::string& line : log) {
        // Dropped so that expected call lists do not depend on how often events are pumped.
        if (line != "pump") {
            out.push_back(line);
        }
    }
    return out;
}

} // namespace mirelith::testing
