/*
 * Backs the picture boxes with a map from path to bytes: a load decodes an entry, a pixel context
 * gives access to the box's picture, and a save encodes that picture under the path it is given.
 * Shown messages and revealed text are recorded for the caller to read.
 */
#include "memory_window.h"

#include "bmp_file.h"

namespace mirelith::fuzz {
namespace {

int indexOf(PictureBox box) {
    return box == PictureBox::Plaintext ? 0 : 1;
}

} // namespace

Status MemoryWindow::loadPictureBox(PictureBox box, const std::string& path) {
    const auto found = files.find(path);
    if (found == files.end()) {
        return Error{path + ": No such file or directory"};
    }
    // No limits are passed, so decodeBmp's default applies.
    Result<Bitmap> decoded = decodeBmp(found->second, path);
    if (!decoded) {
        return decoded.error();
    }
    picture(box) = std::move(decoded).value();
    return {};
}

Bitmap& MemoryWindow::openPixelContext(PictureBox box) {
    misused_ = misused_ || open_[indexOf(box)];
    open_[indexOf(box)] = true;
    return picture(box);
}

void MemoryWindow::closePixelContext(PictureBox box) {
    // Reads the flag before clearing it, so closing a box that is not open is caught, and a later
    // correct pair does not hide it.
    misused_ = misused_ || !open_[indexOf(box)];
    open_[indexOf(box)] = false;
}

Status MemoryWindow::savePictureFile(PictureBox box, const std::string& path) {
    std::vector<std::uint8_t> bytes = picture(box).encode();
    if (bytes.empty()) {
        return Error{path + ": nothing to save"};
    }
    // Replaces the bytes of an existing path; the error return above leaves them alone.
    files[path] = std::move(bytes);
    return {};
}

void MemoryWindow::showMessage(const std::string& text, const std::string& title, MessageStyle) {
    messages.push_back(title + ": " + text);
}

void MemoryWindow::setCiphertextText(const std::string& text) {
    ciphertext = text;
    ++ciphertextSets;
}

} // namespace mirelith::fuzz
