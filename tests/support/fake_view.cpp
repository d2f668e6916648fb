/*
 * Logs the calls made on the view and keeps the latest text of each field; hooks let a test react
 * to a plaintext change or decide the result of a load.
 */
#include "fake_view.h"

#include "fake_host.h"
#include "message_style_names.h"

namespace mirelith::testing {

void FakeView::setPlaintextText(const std::string& text) {
    log.push_back("plaintext " + text);
    plaintext = text;
    // Runs after the new text is stored, so the hook reads the new value.
    if (onPlaintextChange) {
        onPlaintextChange();
    }
}

void FakeView::setCiphertextText(const std::string& text) {
    log.push_back("ciphertext " + text);
    ciphertext = text;
}

void FakeView::setKeyText(const std::string& text) {
    log.push_back("key " + text);
    key = text;
}

Status FakeView::loadPictureBox(PictureBox box, const std::string& path) {
    log.push_back("load " + boxName(box) + " " + path);
    // Without a hook no file is touched and a default Status is returned.
    return onLoad ? onLoad(box, path) : Status{};
}

void FakeView::showMessage(const std::string& text, const std::string& title, MessageStyle style) {
    log.push_back("message " + styleName(style) + " " + title + ": " + text);
}

} // namespace mirelith::testing
