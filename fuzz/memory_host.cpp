/*
 * Keeps a command's files, pictures and messages in memory, where a fuzz target can inspect them
 * after the run. Loading decodes a map entry into a box's picture, a pixel context hands that
 * picture out by reference, and saving encodes it into the map again.
 */
#include "memory_host.h"

#include "bmp/bmp_reader.h"
#include "fuzz_limits.h"

namespace mirelith::fuzz {
namespace {

int indexOf(PictureBox box) {
    return box == PictureBox::Plaintext ? 0 : 1;
}

} // namespace

Status MemoryHost::loadPictureBox(PictureBox box, const std::string& path) {
    const auto found = files.find(path);
    if (found == files.end()) {
        return Error{path + ": No such file or directory"};
    }
    // On failure the box keeps its earlier picture, because the assignment comes after the check.
    Result<Bitmap> decoded = decodeBmp(found->second, path, inputLimits);
    if (!decoded) {
        return decoded.error();
    }
    picture(box) = std::move(decoded).value();
    return {};
}

Bitmap& MemoryHost::openPixelContext(PictureBox box) {
    // Tested before the flag is set, or each open would count as a second one. Once true, misused_
    // stays true.
    misused_ = misused_ || open_[indexOf(box)];
    open_[indexOf(box)] = true;
    return picture(box);
}

void MemoryHost::closePixelContext(PictureBox box) {
    misused_ = misused_ || !open_[indexOf(box)];
    open_[indexOf(box)] = false;
}

Status MemoryHost::savePictureFile(PictureBox box, const std::string& path) {
    std::vector<std::uint8_t> bytes = picture(box).encode();
    // An empty encoding leaves the map as it was.
    if (bytes.empty()) {
        return Error{path + ": nothing to save"};
    }
    files[path] = std::move(bytes);
    return {};
}

void MemoryHost::showMessage(const std::string& text, const std::string& title, MessageStyle) {
    messages.push_back(title + ": " + text);
}

void MemoryHost::setCiphertextText(const std::string& text) {
    ciphertext = text;
    ++ciphertextSets;
}

} // namespace mirelith::fuzz
