/*
 * Loads the cipher picture through the host, reads the length from its carrier header and, when
 * that is in range, decodes the message and hands it to the host as ciphertext. runReveal passes
 * this work to runAlone along with the commandRunning flag. Once the pixel context is open, a
 * refusal and a normal end both close it and repaint the box.
 */
#include "carrier/reveal_command.h"
#include "carrier/busy_guard.h"
#include "carrier/carrier_reader.h"

#include <algorithm>

namespace mirelith {
namespace {

constexpr const char* kFindTitle = "FIND MESSAGE IN BITMAP";

CommandOutcome reveal(const std::string& strCipherPath, BitBuffer& intBits, CommandHost& host) {
    // The path as Reveal found it: the pump lets through events that might change the field.
    const std::string cipherPath = strCipherPath;
    if (cipherPath.empty()) {
        host.showMessage("BITMAP NOT SELECTED", "REVEAL", MessageStyle::Warning);
        return CommandOutcome::Refused;
    }
    if (Status loaded = host.loadPictureBox(PictureBox::Cipher, cipherPath); !loaded) {
        if (loaded.kind() == ErrorKind::Cancelled) {
            return CommandOutcome::Aborted; // the program is ending
        }
        host.showMessage(loaded.message(), "REVEAL", MessageStyle::Error);
        return CommandOutcome::Failed;
    }
    const BitmapInfo info = host.readBitmapInfo(PictureBox::Cipher);
    const Bitmap& picture = host.openPixelContext(PictureBox::Cipher);
    // The reported size is cut to the picture's own, and a negative one becomes 0: a height of -5
    // gives no rows.
    const std::int32_t width = std::clamp(info.width, 0, picture.width());
    const std::int32_t height = std::clamp(info.height, 0, picture.height());
    auto refuse = [&](const char* text) {
        host.showMessage(text, kFindTitle, MessageStyle::Warning);
        host.closePixelContext(PictureBox::Cipher);
        host.repaintPictureBox(PictureBox::Cipher);
        return CommandOutcome::Refused;
    };

    // intBits belongs to the caller and outlives a command, so old bits are cleared first.
    intBits.fill(0);
    const std::optional<std::int32_t> length = carrierMessageLength(picture, width, height, intBits);
    if (!length) {
        return refuse("BITMAP DOES NOT CONTAIN MESSAGE");
    }
    if (!messageLengthInRange(*length)) {
        return refuse("MESSAGE LENGTH OUT OF RANGE");
    }

    // The bits are read up to kMaxStreamBits whatever the length; decodeChars then takes only
    // length characters after the header.
    readCarrierSlots(picture, width, height, intBits, carrier::kMaxStreamBits);
    host.closePixelContext(PictureBox::Cipher);
    host.repaintPictureBox(PictureBox::Cipher);
    host.setCiphertextText(decodeChars(intBits, carrier::kHeaderChars, *length));
    return CommandOutcome::Completed;
}

} // namespace

CommandOutcome runReveal(const std::string& strCipherPath, BitBuffer& intBits, bool& commandRunning,
                         CommandHost& host) {
    return runAlone(commandRunning, [&] { return reveal(strCipherPath, intBits, host); });
}

} // namespace mirelith
