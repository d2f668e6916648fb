#include "carrier/hide_command.h"
#include "carrier/busy_guard.h"
#include "carrier/carrier_slots.h"

#include <algorithm>
#include <chrono>

namespace mirelith {
namespace {

constexpr const char* kTitle = "HIDE";

// Lets the window answer every few milliseconds of pixel work rather than once per pixel.
class PumpThrottle {
public:
    explicit PumpThrottle(CommandHost& services) : services_(services) {}

    bool pump() {
        last_ = std::chrono::steady_clock::now();
        return services_.pumpEvents();
    }
    bool maybePump(std::int64_t done) {
        if (done % 256 != 0 || std::chrono::steady_clock::now() - last_ < std::chrono::milliseconds(4)) {
            return true;
        }
        return pump();
    }

private:
    CommandHost& services_;
    std::chrono::steady_clock::time_point last_{};
};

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
// stream would be written back with their own colour, so they are not visited.
bool embed(Bitmap& picture, const BitmapInfo& info, const BitBuffer& bits, std::int64_t totalBits,
           PumpThrottle& throttle) {
    const std::int32_t width = std::min(info.width, picture.width());
    const std::int32_t height = std::min(info.height, picture.height());
    const std::int64_t pixels =
        std::min<std::int64_t>(std::int64_t{width} * height, (totalBits + carrier::kSlotsPerPixel - 1) / 3);
    if (!throttle.pump()) {
        return false;
    }
    std::int64_t k = 0;
    for (std::int64_t i = 0; i < pixels; ++i) {
        if (!throttle.maybePump(i)) {
            return false;
        }
        const CarrierPixel at = carrierPixel(i, height);
        const ColorRef colour = picture.pixel(at.x, at.y);
        std::uint32_t channel[3] = {channelOf(colour, 0), channelOf(colour, 1), channelOf(colour, 2)};
        for (std::uint32_t& value : channel) {
            if (k < totalBits) {
                value = embedBit(value, bits[static_cast<std::size_t>(k)]);
                ++k;
            }
        }
        picture.setPixel(at.x, at.y, makeRgb(channel[0], channel[1], channel[2]));
    }
    return true;
}

CommandOutcome refuse(CommandHost& services, const char* text, const char* title, MessageStyle style) {
    services.showMessage(text, title, style);
    return CommandOutcome::Refused;
}

// A load or save stopped by the pump means the program is ending: there is no one to tell.
CommandOutcome fail(CommandHost& services, const Status& status) {
    if (status.kind() == ErrorKind::Cancelled) {
        return CommandOutcome::Aborted;
    }
    services.showMessage(status.message(), kTitle, MessageStyle::Error);
    return CommandOutcome::Failed;
}

} // namespace

CommandOutcome runHide(WindowState& state, CommandHost& services, const std::string& outputPath) {
    if (state.commandRunning) {
        return CommandOutcome::Aborted;
    }
    BusyGuard guard(state.commandRunning);
    const std::string imagePath = state.strImagePath;
    if (imagePath.empty()) {
        return refuse(services, "Image File Not Selected", kTitle, MessageStyle::Warning);
    }
    if (Status loaded = services.loadPictureBox(PictureBox::Plaintext, imagePath); !loaded) {
        return fail(services, loaded);
    }
    const std::string text = services.plaintextText();
    if (text.empty()) {
        return refuse(services, "Plaintext File Not Selected", kTitle, MessageStyle::Warning);
    }
    const std::int64_t totalBits = streamBits(static_cast<std::int64_t>(text.size()));
    if (totalBits > carrier::kMaxStreamBits) {
        return refuse(services, "TEXT FILE TO LARGE", kTitle, MessageStyle::Warning);
    }
    const int count = static_cast<int>(text.size());

    const BitmapInfo info = services.readBitmapInfo(PictureBox::Plaintext);
    Bitmap& picture = services.openPixelContext(PictureBox::Plaintext);
    auto closeAndRepaint = [&] {
        services.closePixelContext(PictureBox::Plaintext);
        services.repaintPictureBox(PictureBox::Plaintext);
    };
    if (info.bitsPerPixel != 24) {
        refuse(services, "BITMAP NOT 24 BIT", kTitle, MessageStyle::Error);
        closeAndRepaint();
        return CommandOutcome::Refused;
    }
    if (carrierCapacity(info.width, info.height) < totalBits) {
        refuse(services, "BITMAP TO SMALL FOR PLAINTEXT", "Hide Error", MessageStyle::Error);
        closeAndRepaint();
        return CommandOutcome::Refused;
    }

    fillStream(state.intBits, state.strPayload, count);
    PumpThrottle throttle(services);
    if (!embed(picture, info, state.intBits, totalBits, throttle)) {
        services.closePixelContext(PictureBox::Plaintext);
        return CommandOutcome::Aborted;
    }
    closeAndRepaint();

    const std::string cipherPath = outputPath.empty() ? cipherPathFor(imagePath) : outputPath;
    if (Status saved = services.savePictureFile(PictureBox::Plaintext, cipherPath); !saved) {
        return fail(services, saved);
    }
    if (Status reloaded = services.loadPictureBox(PictureBox::Plaintext, imagePath); !reloaded) {
        return fail(services, reloaded);
    }
    if (Status shown = services.loadPictureBox(PictureBox::Cipher, cipherPath); !shown) {
        return fail(services, shown);
    }
    services.showMessage("HIDE COMPLETE - " + cipherPath, kTitle, MessageStyle::Information);
    return CommandOutcome::Completed;
}

} // namespace mirelith
