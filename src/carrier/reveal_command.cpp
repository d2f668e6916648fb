#include "carrier/reveal_command.h"
#include "carrier/busy_guard.h"
#include "carrier/carrier_reader.h"

#include <algorithm>

namespace mirelith {
namespace {

constexpr const char* kFindTitle = "FIND MESSAGE IN BITMAP";

} // namespace

CommandOutcome runReveal(WindowState& state, CommandHost& services) {
    if (state.commandRunning) {
        return CommandOutcome::Aborted;
    }
    BusyGuard guard(state.commandRunning);
    const std::string cipherPath = state.strCipherPath;
    if (cipherPath.empty()) {
        services.showMessage("BITMAP NOT SELECTED", "REVEAL", MessageStyle::Warning);
        return CommandOutcome::Refused;
    }
    if (Status loaded = services.loadPictureBox(PictureBox::Cipher, cipherPath); !loaded) {
        if (loaded.kind() == ErrorKind::Cancelled) {
            return CommandOutcome::Aborted; // the program is ending
        }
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
    const std::optional<std::int32_t> length = carrierMessageLength(picture, width, height, state.intBits);
    if (!length) {
        return refuse("BITMAP DOES NOT CONTAIN MESSAGE");
    }
    if (!messageLengthInRange(*length)) {
        return refuse("MESSAGE LENGTH OUT OF RANGE");
    }

    readCarrierSlots(picture, width, height, state.intBits, carrier::kMaxStreamBits);
    services.closePixelContext(PictureBox::Cipher);
    services.repaintPictureBox(PictureBox::Cipher);
    services.setCiphertextText(decodeChars(state.intBits, carrier::kHeaderChars, *length));
    return CommandOutcome::Completed;
}

} // namespace mirelith
