/*
 * Logs the calls a command makes on its host while the pictures themselves are loaded, held and
 * saved by BoxPictures. Loading and saving pass on a callback to pumpEvents, so onPump can act in
 * the middle of a file, and its answer goes back to the code that pumped.
 */
#include "fake_host.h"

#include "message_style_names.h"

namespace mirelith::testing {

std::string boxName(PictureBox box) {
    return box == PictureBox::Plaintext ? "plaintext" : "cipher";
}

Status FakeHost::loadPictureBox(PictureBox box, const std::string& path) {
    log.push_back("load " + boxName(box) + " " + path);
    return boxes.load(box, path, [this] { return pumpEvents(); });
}

BitmapInfo FakeHost::readBitmapInfo(PictureBox box) {
    log.push_back("info " + boxName(box));
    return boxes.picture(box).info();
}

Bitmap& FakeHost::openPixelContext(PictureBox box) {
    log.push_back("open " + boxName(box));
    // Opening adds one and closing takes one away, so a run that closes what it opened ends at 0.
    ++openContexts_;
    return boxes.picture(box);
}

void FakeHost::closePixelContext(PictureBox box) {
    log.push_back("close " + boxName(box));
    --openContexts_;
}

void FakeHost::repaintPictureBox(PictureBox box) {
    log.push_back("repaint " + boxName(box));
}

Status FakeHost::savePictureFile(PictureBox box, const std::string& path) {
    log.push_back("save " + boxName(box) + " " + path);
    return boxes.save(box, path, [this] { return pumpEvents(); });
}

void FakeHost::showMessage(const std::string& text, const std::string& title, MessageStyle style) {
    log.push_back("message " + styleName(style) + " " + title + ": " + text);
}

bool FakeHost::pumpEvents() {
    log.push_back("pump");
    ++pumps_;
    // The line and the count are already recorded when the hook runs, so it can stop at a chosen
    // pump by reading pumps().
    return onPump ? onPump() : true;
}

void FakeHost::setCiphertextText(const std::string& text) {
    log.push_back("ciphertext " + text);
    ciphertext = text;
}

std::vector<std::string> FakeHost::calls() const {
    std::vector<std::string> out;
    for (const std::string& line : log) {
        if (line != "pump") {
            out.push_back(line);
        }
    }
    return out;
}

} // namespace mirelith::testing
