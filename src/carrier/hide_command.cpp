#include "carrier/hide_command.h"
#include "carrier/busy_guard.h"
#include "carrier/carrier_slots.h"

#include <algorithm>

namespace mirelith {
namespace {

constexpr const char* kTitle = "HIDE";

void fillStream(BitBuffer& bits, const std::string& payload, int count) {
    bits.fill(0);
    std::int32_t slot = 0;
    for (char c : carrierHeader(count)) {
        const std::int16_t code = static_cast<unsigned char>(c);
        AppendCharBits(bits, code, slot);
    }
    // Exactly count characters, so the stream never runs past the length the header promises.
    for (int i = 0; i < count; ++i) {
        const std::int16_t code = static_cast<std::size_t>(i) < payload.size()
                                      ? static_cast<unsigned char>(payload[static_cast<std::size_t>(i)])
                                      : 0;
        AppendCharBits(bits, code, slot);
    }
}

// Writes stream bits 0..totalBits-1 into carrier slots 0..totalBits-1. Pixels past the
// stream would be written back with their own colour, so they are not visited. The host's pump
// runs before the first pixel and after each one; how often that handles events is the host's
// to decide. False when the pump said stop.
bool embed(Bitmap& picture, const BitmapInfo& info, const BitBuffer& bits, std::int64_t totalBits, CommandHost& host) {
    const std::int32_t width = std::min(info.width, picture.width());
    const std::int32_t height = std::min(info.height, picture.height());
    if (!host.pumpEvents()) {
        return false;
    }
    return walkCarrierSlots(picture, width, height, totalBits, [&](CarrierPixel at, std::int64_t first, int count) {
        const ColorRef colour = picture.pixel(at.x, at.y);
        std::uint32_t channel[3] = {channelOf(colour, 0), channelOf(colour, 1), channelOf(colour, 2)};
        for (int c = 0; c < count; ++c) {
            channel[c] = embedBit(channel[c], bits[static_cast<std::size_t>(first + c)]);
        }
        picture.setPixel(at.x, at.y, makeRgb(channel[0], channel[1], channel[2]));
        return host.pumpEvents();
    });
}

CommandOutcome refuse(CommandHost& host, const char* text, const char* title, MessageStyle style) {
    host.showMessage(text, title, style);
    return CommandOutcome::Refused;
}

// A load or save stopped by the pump means the program is ending: there is no one to tell.
CommandOutcome fail(CommandHost& host, const Status& status) {
    if (status.kind() == ErrorKind::Cancelled) {
        return CommandOutcome::Aborted;
    }
    host.showMessage(status.message(), kTitle, MessageStyle::Error);
    return CommandOutcome::Failed;
}

CommandOutcome hide(const std::string& strImagePath, const std::string& strPayload, BitBuffer& intBits,
                    CommandHost& host, const std::string& outputPath) {
    // The path as Hide found it: the pump lets through events that might change the field.
    const std::string imagePath = strImagePath;
    if (imagePath.empty()) {
        return refuse(host, "Image File Not Selected", kTitle, MessageStyle::Warning);
    }
    if (Status loaded = host.loadPictureBox(PictureBox::Plaintext, imagePath); !loaded) {
        return fail(host, loaded);
    }
    const std::string text = host.plaintextText();
    if (text.empty()) {
        return refuse(host, "Plaintext File Not Selected", kTitle, MessageStyle::Warning);
    }
    const std::int64_t totalBits = streamBits(static_cast<std::int64_t>(text.size()));
    if (totalBits > carrier::kMaxStreamBits) {
        return refuse(host, "TEXT FILE TO LARGE", kTitle, MessageStyle::Warning);
    }
    const int count = static_cast<int>(text.size());

    const BitmapInfo info = host.readBitmapInfo(PictureBox::Plaintext);
    Bitmap& picture = host.openPixelContext(PictureBox::Plaintext);
    auto closeAndRepaint = [&] {
        host.closePixelContext(PictureBox::Plaintext);
        host.repaintPictureBox(PictureBox::Plaintext);
    };
    if (info.bitsPerPixel != 24) {
        refuse(host, "BITMAP NOT 24 BIT", kTitle, MessageStyle::Error);
        closeAndRepaint();
        return CommandOutcome::Refused;
    }
    if (carrierCapacity(info.width, info.height) < totalBits) {
        refuse(host, "BITMAP TO SMALL FOR PLAINTEXT", "Hide Error", MessageStyle::Error);
        closeAndRepaint();
        return CommandOutcome::Refused;
    }

    fillStream(intBits, strPayload, count);
    if (!embed(picture, info, intBits, totalBits, host)) {
        host.closePixelContext(PictureBox::Plaintext);
        return CommandOutcome::Aborted;
    }
    closeAndRepaint();

    const std::string cipherPath = outputPath.empty() ? cipherPathFor(imagePath) : outputPath;
    if (Status saved = host.savePictureFile(PictureBox::Plaintext, cipherPath); !saved) {
        return fail(host, saved);
    }
    if (Status reloaded = host.loadPictureBox(PictureBox::Plaintext, imagePath); !reloaded) {
        return fail(host, reloaded);
    }
    if (Status shown = host.loadPictureBox(PictureBox::Cipher, cipherPath); !shown) {
        return fail(host, shown);
    }
    host.showMessage("HIDE COMPLETE - " + cipherPath, kTitle, MessageStyle::Information);
    return CommandOutcome::Completed;
}

} // namespace

CommandOutcome runHide(const std::string& strImagePath, const std::string& strPayload, BitBuffer& intBits,
                       bool& commandRunning, CommandHost& host, const std::string& outputPath) {
    return runAlone(commandRunning, [&] { return hide(strImagePath, strPayload, intBits, host, outputPath); });
}

} // namespace mirelith
