#include "window/passphrase_commands.h"

#include "bmp/bmp_reader.h"
#include "carrier/carrier_reader.h"
#include "carrier/hide_command.h"
#include "conceal/concealing.h"
#include "seal/sealing.h"

#include <algorithm>
#include <span>

namespace mirelith {
namespace {

constexpr const char* kHideTitle = "HIDE";
constexpr const char* kRevealTitle = "REVEAL";

// Hide's host with a sealed text standing in for the plaintext box, so the count Hide writes and
// the characters it embeds are the sealed text's, not upper-cased. The rest is the window's.
class SealedTextHost : public CommandHost {
public:
    SealedTextHost(CommandHost& host, const std::string& sealed) : host_(host), sealed_(sealed) {}

    Status loadPictureBox(PictureBox box, const std::string& path) override { return host_.loadPictureBox(box, path); }
    BitmapInfo readBitmapInfo(PictureBox box) override { return host_.readBitmapInfo(box); }
    Bitmap& openPixelContext(PictureBox box) override { return host_.openPixelContext(box); }
    void closePixelContext(PictureBox box) override { host_.closePixelContext(box); }
    void repaintPictureBox(PictureBox box) override { host_.repaintPictureBox(box); }
    Status savePictureFile(PictureBox box, const std::string& path) override {
        return host_.savePictureFile(box, path);
    }
    void showMessage(const std::string& text, const std::string& title, MessageStyle style) override {
        host_.showMessage(text, title, style);
    }
    bool pumpEvents() override { return host_.pumpEvents(); }
    std::string plaintextText() override { return sealed_; }
    void setCiphertextText(const std::string& text) override { host_.setCiphertextText(text); }

private:
    CommandHost& host_;
    const std::string& sealed_;
};

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string tooLong(const std::string& bound) {
    return "TEXT FILE TO LARGE - this picture " + bound;
}
std::string concealBound(std::uint64_t bytes) {
    return "conceals at most " + std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}
std::string sealBound(std::size_t bytes) {
    return "takes at most " + std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") + " sealed";
}

// The sealed text a picture carries as its message, when its message is one.
std::optional<std::string> sealedMessageIn(const Bitmap& picture) {
    BitBuffer bits{};
    const std::optional<std::int32_t> length = carrierMessageLength(picture, picture.width(), picture.height(), bits);
    if (!length || !messageLengthInRange(*length)) {
        return std::nullopt;
    }
    readCarrierSlots(picture, picture.width(), picture.height(), bits, streamBits(*length));
    std::string message = decodeChars(bits, carrier::kHeaderChars, *length);
    if (!seal::hasSealTag(message)) {
        return std::nullopt;
    }
    return message;
}

} // namespace

std::size_t sealedRoom(std::int32_t width, std::int32_t height) {
    const auto chars = static_cast<std::size_t>(messageCapacity(width, height));
    for (std::size_t bytes = seal::kMaxPlainBytes;; --bytes) {
        if (seal::sealedChars(bytes) <= chars) {
            return bytes;
        }
        if (bytes == 0) {
            return 0;
        }
    }
}

CommandOutcome PassphraseCommands::hide() {
    CommandOutcome outcome = CommandOutcome::Aborted;
    controller_.runIfIdle([&] { outcome = hideSteps(); });
    return outcome;
}

CommandOutcome PassphraseCommands::reveal() {
    CommandOutcome outcome = CommandOutcome::Aborted;
    controller_.runIfIdle([&] { outcome = revealSteps(); });
    return outcome;
}

// A failure said in one message box; a stop means the program is ending, and nobody is told.
CommandOutcome PassphraseCommands::failed(const Error& error, const char* title) {
    if (error.kind == ErrorKind::Cancelled) {
        return CommandOutcome::Aborted;
    }
    host_.showMessage(error.message, title, MessageStyle::Error);
    return CommandOutcome::Failed;
}

std::optional<PassphraseCommands::Room> PassphraseCommands::measureRoom(const std::string& imagePath,
                                                                        const BitmapInfo& info) {
    Room room;
    room.sealed = sealedRoom(info.width, info.height);
    Result<conceal::ConcealRoom> measured = conceal::concealRoom(imagePath);
    if (measured) {
        room.concealed = measured->capacityBytes;
        if (measured->flat()) {
            room.note = "Warning: this picture is flat; " + conceal::flatWarning(measured.value()) + ".";
        }
    } else if (measured.kind() == ErrorKind::Format) {
        // A 24-bit layout the concealing does not read still takes a sealed message.
        room.concealRefusal = measured.message();
    } else {
        failed(measured.error(), kHideTitle);
        return std::nullopt;
    }
    return room;
}

CommandOutcome PassphraseCommands::hideSteps() {
    // As Hide: the fields as the command found them, the picture reloaded, then the checks in
    // Hide's order, each its own message.
    const std::string imagePath = state_.strImagePath;
    if (imagePath.empty()) {
        host_.showMessage("Image File Not Selected", kHideTitle, MessageStyle::Warning);
        return CommandOutcome::Refused;
    }
    if (Status loaded = host_.loadPictureBox(PictureBox::Plaintext, imagePath); !loaded) {
        return failed(loaded.error(), kHideTitle);
    }
    const std::string text = view_.plaintextText();
    if (text.empty()) {
        host_.showMessage("Plaintext File Not Selected", kHideTitle, MessageStyle::Warning);
        return CommandOutcome::Refused;
    }
    const BitmapInfo info = host_.readBitmapInfo(PictureBox::Plaintext);
    if (info.bitsPerPixel != 24) {
        host_.showMessage("BITMAP NOT 24 BIT", kHideTitle, MessageStyle::Error);
        host_.repaintPictureBox(PictureBox::Plaintext);
        return CommandOutcome::Refused;
    }
    const std::optional<Room> room = measureRoom(imagePath, info);
    if (!room) {
        return CommandOutcome::Failed;
    }
    // Too long either way: said before the passphrase is typed for nothing.
    if (text.size() > room->concealed && text.size() > room->sealed) {
        host_.showMessage(tooLong(concealBound(room->concealed) + ", and " + sealBound(room->sealed)), kHideTitle,
                          MessageStyle::Warning);
        return CommandOutcome::Refused;
    }

    Result<seal::SecretBytes> passphrase = seal::SecretBytes::allocate(seal::kMaxPassphraseBytes);
    if (!passphrase) {
        return failed(passphrase.error(), kHideTitle);
    }
    PassphraseForm form = PassphraseForm::Concealed;
    if (!dialogs_.askHidePassphrase(room->note, passphrase.value(), form)) {
        return CommandOutcome::Cancelled;
    }
    const bool concealed = form == PassphraseForm::Concealed;
    if (concealed && room->concealRefusal) {
        host_.showMessage(*room->concealRefusal, kHideTitle, MessageStyle::Error);
        return CommandOutcome::Refused;
    }
    if (text.size() > (concealed ? room->concealed : room->sealed)) {
        host_.showMessage(tooLong(concealed ? concealBound(room->concealed) : sealBound(room->sealed)), kHideTitle,
                          MessageStyle::Warning);
        return CommandOutcome::Refused;
    }

    const std::string cipherPath = cipherPathFor(imagePath);
    std::optional<Status> written;
    std::optional<Result<std::string>> sealed;
    const bool ran = thread_.run([&](const Pump& pump) {
        if (concealed) {
            written = conceal::concealFile(imagePath, bytesOf(text), passphrase.value(), cipherPath,
                                           conceal::ConcealOptions{limits_, {}, pump});
        } else {
            sealed = seal::seal(text, passphrase.value(), limits_);
        }
    });
    // The key is gone with the work; the passphrase goes now.
    passphrase.value() = seal::SecretBytes();
    if (!ran) {
        return CommandOutcome::Aborted;
    }

    if (!concealed) {
        if (!sealed->isOk()) {
            return failed(sealed->error(), kHideTitle);
        }
        // Hide of the sealed text, as the command line hides one: its checks, its pixels and its
        // messages.
        SealedTextHost sealedHost(host_, sealed->value());
        return runHide(imagePath, sealed->value(), state_.intBits, state_.commandRunning, sealedHost);
    }
    if (!*written) {
        return failed(written->error(), kHideTitle);
    }
    if (Status shown = host_.loadPictureBox(PictureBox::Cipher, cipherPath); !shown) {
        return failed(shown.error(), kHideTitle);
    }
    host_.showMessage("HIDE COMPLETE - " + cipherPath, kHideTitle, MessageStyle::Information);
    return CommandOutcome::Completed;
}

CommandOutcome PassphraseCommands::revealSteps() {
    const std::string cipherPath = state_.strCipherPath;
    if (cipherPath.empty()) {
        host_.showMessage("BITMAP NOT SELECTED", kRevealTitle, MessageStyle::Warning);
        return CommandOutcome::Refused;
    }
    // Read aside, so that a cancel leaves the Cipher Image box as it was. One derivation follows:
    // for the sealed message the picture carries, or else for a concealed one.
    std::optional<std::string> sealed;
    {
        Result<Bitmap> picture = loadBmpFile(
            cipherPath, [this] { return host_.pumpEvents(); }, LoadMode::Paged);
        if (!picture) {
            return failed(picture.error(), kRevealTitle);
        }
        sealed = sealedMessageIn(picture.value());
    }
    if (!sealed) {
        // A picture no concealed message fits is said before asking.
        if (Result<conceal::ConcealRoom> room = conceal::concealRoom(cipherPath); !room) {
            return failed(room.error(), kRevealTitle);
        }
    }

    Result<seal::SecretBytes> passphrase = seal::SecretBytes::allocate(seal::kMaxPassphraseBytes);
    if (!passphrase) {
        return failed(passphrase.error(), kRevealTitle);
    }
    if (!dialogs_.askRevealPassphrase(passphrase.value())) {
        return CommandOutcome::Cancelled;
    }
    // As Reveal, the box shows the picture read.
    if (Status loaded = host_.loadPictureBox(PictureBox::Cipher, cipherPath); !loaded) {
        return failed(loaded.error(), kRevealTitle);
    }
    std::optional<Result<seal::SecretBytes>> plain;
    const bool ran = thread_.run([&](const Pump& pump) {
        plain = sealed ? seal::unseal(*sealed, passphrase.value())
                       : conceal::uncoverFile(cipherPath, passphrase.value(), limits_, pump);
    });
    passphrase.value() = seal::SecretBytes();
    if (!ran) {
        return CommandOutcome::Aborted;
    }
    if (!plain->isOk()) {
        const Error& error = plain->error();
        if (error.kind == ErrorKind::Cancelled) {
            return CommandOutcome::Aborted;
        }
        // Whatever does not open says the same one line as the command line, and nothing more.
        const bool refused = sealed ? error.kind == ErrorKind::Format || error.kind == ErrorKind::Limit
                                    : error.kind == ErrorKind::Format;
        if (!refused) {
            return failed(error, kRevealTitle);
        }
        host_.showMessage(std::string(sealed ? seal::kWrongPassphrase : conceal::kNothingOpens), kRevealTitle,
                          MessageStyle::Warning);
        return CommandOutcome::Refused;
    }
    view_.setPlaintextText(std::string(plain->value().view()));
    return CommandOutcome::Completed;
}

} // namespace mirelith
