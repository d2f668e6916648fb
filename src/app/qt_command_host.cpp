#include "app/qt_command_host.h"

#include "app/picture_box_widget.h"
#include "app/wait_cursor.h"

namespace mirelith::app {

QtCommandHost::QtCommandHost(BoxPictures& pictures, const WindowWidgets& widgets, Dialogs& dialogs, EventPump& pump)
    : pictures_(pictures), widgets_(widgets), dialogs_(dialogs), pump_(pump), key_(widgets.key),
      plaintext_(widgets.plaintext), ciphertext_(widgets.ciphertext) {}

PictureBoxWidget* QtCommandHost::pictureWidget(PictureBox box) const {
    return box == PictureBox::Plaintext ? widgets_.plaintextPicture : widgets_.cipherPicture;
}

Status QtCommandHost::loadPictureBox(PictureBox box, const std::string& path) {
    // What the box cannot show of its old picture goes first, so the old and the new are never
    // held whole together; after a failed load the box still shows what it showed.
    PictureBoxWidget* widget = pictureWidget(box);
    pictures_.keepShown(box, Corner{widget->width(), widget->height()});
    // A 24-bit picture stays in its file and is read as it is shown or changed, so a huge one
    // opens at once; other kinds are decoded, letting events through between chunks.
    Status loaded = pictures_.load(box, path, pump_.asPump(), LoadMode::Paged);
    if (loaded) {
        widget->pictureLoaded(path);
        repaintPictureBox(box);
    }
    return loaded;
}

BitmapInfo QtCommandHost::readBitmapInfo(PictureBox box) {
    return pictures_.picture(box).info();
}

Bitmap& QtCommandHost::openPixelContext(PictureBox box) {
    return pictures_.picture(box);
}

// The pixels are the picture's own; there is nothing to hand back.
void QtCommandHost::closePixelContext(PictureBox) {}

void QtCommandHost::repaintPictureBox(PictureBox box) {
    pictureWidget(box)->update();
}

Status QtCommandHost::savePictureFile(PictureBox box, const std::string& path) {
    return pictures_.save(box, path, pump_.asPump());
}

void QtCommandHost::showMessage(const std::string& text, const std::string& title, MessageStyle style) {
    if (pump_.stopped()) {
        return;
    }
    const ArrowWhileAsking arrow;
    dialogs_.showMessage(text, title, style);
}

bool QtCommandHost::pumpEvents() {
    return pump_.pump();
}

std::string QtCommandHost::plaintextText() {
    return plaintext_.text();
}

void QtCommandHost::setCiphertextText(const std::string& text) {
    ciphertext_.setText(text);
}

std::string QtCommandHost::keyText() {
    return key_.text();
}

void QtCommandHost::setKeyText(const std::string& text) {
    key_.setText(text);
}

void QtCommandHost::setPlaintextText(const std::string& text) {
    plaintext_.setText(text);
}

std::string QtCommandHost::ciphertextText() {
    return ciphertext_.text();
}

} // namespace mirelith::app
