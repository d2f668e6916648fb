#include "carrier_slots.h"
#include "command_guard.h"
#include "commands.h"

#include <algorithm>

namespace mirelith {
namespace {

constexpr const char* kFindTitle = "FIND MESSAGE IN BITMAP";

// Stores the low bit of carrier slots 0..slots-1 into the buffer, one pixel read per pixel.
// Pixels past the last stored slot cannot change the buffer, so they are not read.
void readSlots(const Bitmap& picture, std::int32_t width, std::int32_t height, BitBuffer& bits, std::int64_t slots) {
    slots = std::min(slots, carrierCapacity(width, height));
    std::int64_t k = 0;
    for (std::int64_t i = 0; k < slots; ++i) {
        const CarrierPixel at = carrierPixel(i, height);
        const ColorRef colour = picture.pixel(at.x, at.y);
        for (int c = 0; c < carrier::kSlotsPerPixel && k < slots; ++c) {
            bits[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(channelOf(colour, c) & 1u);
            ++k;
        }
    }
}

std::string decodeChars(const BitBuffer& bits, int firstChar, int count) {
    std::string text;
    text.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        text.push_back(static_cast<char>(decodeChar(bits, (firstChar + i) * 8)));
    }
    return text;
}

} // namespace

CommandOutcome runReveal(WindowState& state, WindowServices& services) {
    if (state.commandRunning) {
        return CommandOutcome::Aborted;
    }
    CommandGuard guard(state);
    const std::string cipherPath = state.strCipherPath;
    if (cipherPath.empty()) {
        services.showMessage("BITMAP NOT SELECTED", "REVEAL", MessageStyle::Warning);
        return CommandOutcome::Refused;
    }
    if (Status loaded = services.loadPictureBox(PictureBox::Cipher, cipherPath); !loaded) {
        services.showMessage(loaded.message(), "REVEAL", MessageStyle::Error);
        return CommandOutcome::Failed;
    }
    const BitmapInfo info = services.readBitmapInfo(PictureBox::Cipher);
    const Bitmap& picture = services.openPixelContext(PictureBox::Cipher);
    const std::int32_t width = std::clamp(info.width, 0, picture.width());
    const std::int32_t height = std::clamp(info.height, 0, picture.height());
    auto refuse = [&](const char* text) {
        services.showMessage(text, kFindTitle, MessageStyle::Warning);
        services.closePixelContext(PictureBox::Cipher);
        services.repaintPictureBox(PictureBox::Cipher);
        return CommandOutcome::Refused;
    };

    state.intBits.fill(0);
    readSlots(picture, width, height, state.intBits, carrier::kHeaderBits);
    const std::string header = decodeChars(state.intBits, 0, carrier::kHeaderChars);
    if (header.substr(0, carrier::kHeaderTag.size()) != carrier::kHeaderTag) {
        return refuse("BITMAP DOES NOT CONTAIN MESSAGE");
    }
    const std::int32_t length = readLengthField(std::string_view(header).substr(carrier::kHeaderTag.size()));
    if (length < 0 || length > carrier::kMaxMessageChars) {
        return refuse("MESSAGE LENGTH OUT OF RANGE");
    }

    readSlots(picture, width, height, state.intBits, carrier::kMaxStreamBits);
    services.closePixelContext(PictureBox::Cipher);
    services.repaintPictureBox(PictureBox::Cipher);
    services.setCiphertextText(decodeChars(state.intBits, carrier::kHeaderChars, length));
    return CommandOutcome::Completed;
}

} // namespace mirelith
