/*
 * Carries out the window's steps on the shared CommandState. Opening a picture sets the paths that
 * hide and reveal later pass on, while plaintext changes and encrypt set strPayload, which hide
 * hands to runHide. Steps the user starts go through runIfIdle, so one arriving during another is
 * dropped, not queued. The load methods do the work behind both the dialog and the path entry
 * points.
 */
#include "window/window_controller.h"

#include "carrier/busy_guard.h"
#include "carrier/hide_command.h"
#include "carrier/reveal_command.h"
#include "cipher/key_alphabet.h"
#include "cipher/substitution.h"
#include "cipher/text_case.h"
#include "window/text_file.h"

namespace mirelith {
namespace {

constexpr const char* kPlaintextTitle = "Open Plaintext File";
constexpr const char* kImageTitle = "Open Image File";
constexpr const char* kCipherTitle = "Open Mirelith File";
constexpr const char* kTextPattern = "*.txt";
constexpr const char* kImagePattern = "*.bmp";

// A cancel hands back nothing; accepting the untouched wildcard hands it back, and Qt's dialog
// puts its folder in front ("/home/me/*.bmp"). Neither names a file.
bool isNoChoice(const std::string& name, const std::string& initialName) {
    const std::size_t slash = name.rfind('/');
    return name.empty() || name.substr(slash == std::string::npos ? 0 : slash + 1) == initialName;
}

} // namespace

// Must not be nested: an inner call finds busy() true and does nothing. That is why
// openPlaintextFile, already inside a step, calls loadPlaintext and not openPlaintextPath.
void WindowController::runIfIdle(const std::function<void()>& step) {
    if (busy()) {
        return;
    }
    const BusyGuard guard(working_);
    step();
}

void WindowController::start() {
    state_.strImagePath.clear();
    state_.strCipherPath.clear();
    state_.strPayload.clear();
    state_.strKeyAlphabet.clear();
    state_.intBits.fill(0);
}

// Stays outside runIfIdle because loadPlaintext calls it within a step, where it would be dropped
// and strPayload left stale.
void WindowController::plaintextChanged() {
    state_.strPayload = toUpperAscii(view_.plaintextText());
}

void WindowController::openPlaintextFile() {
    runIfIdle([this] {
        const std::string name = dialogs_.chooseOpenFile(kPlaintextTitle, kTextPattern, ".txt");
        // Cancelling here keeps the text and payload, whereas cancelling a picture dialog clears
        // that picture's path.
        if (!isNoChoice(name, kTextPattern)) {
            loadPlaintext(name);
        }
    });
}

void WindowController::openImageFile() {
    runIfIdle([this] {
        const std::string name = dialogs_.chooseOpenFile(kImageTitle, kImagePattern, ".bmp");
        if (isNoChoice(name, kImagePattern)) {
            state_.strImagePath.clear();
        } else {
            loadImage(name);
        }
    });
}

void WindowController::openCipherImage() {
    runIfIdle([this] {
        const std::string name = dialogs_.chooseOpenFile(kCipherTitle, kImagePattern, ".bmp");
        if (isNoChoice(name, kImagePattern)) {
            state_.strCipherPath.clear();
        } else {
            loadCipher(name);
        }
    });
}

void WindowController::openPlaintextPath(const std::string& path) {
    runIfIdle([&] { loadPlaintext(path); });
}

void WindowController::openImagePath(const std::string& path) {
    runIfIdle([&] { loadImage(path); });
}

void WindowController::openCipherPath(const std::string& path) {
    runIfIdle([&] { loadCipher(path); });
}

void WindowController::loadPlaintext(const std::string& path) {
    // Emptied before the read, so after a failure the box does not show the previous file's text.
    view_.setPlaintextText({});
    Result<std::string> text = readTextFile(path);
    if (!text) {
        view_.showMessage(text.message(), kPlaintextTitle, MessageStyle::Error);
        return;
    }
    view_.setPlaintextText(text.value());
    plaintextChanged();
}

void WindowController::loadImage(const std::string& path) {
    // Both paths are set before the load, so a failed load leaves them set.
    state_.strImagePath = path;
    // Reveal can follow without choosing a file, but a cipher path chosen earlier is replaced.
    state_.strCipherPath = cipherPathFor(path);
    if (Status loaded = view_.loadPictureBox(PictureBox::Plaintext, path); !loaded) {
        view_.showMessage(loaded.message(), kImageTitle, MessageStyle::Error);
    }
}

void WindowController::loadCipher(const std::string& path) {
    // Set before the load, so a failed load still leaves the new path for reveal; strImagePath is
    // untouched.
    state_.strCipherPath = path;
    if (Status loaded = view_.loadPictureBox(PictureBox::Cipher, path); !loaded) {
        view_.showMessage(loaded.message(), kCipherTitle, MessageStyle::Error);
    }
}

void WindowController::encrypt() {
    runIfIdle([this] {
        state_.strKeyAlphabet = BuildKeyAlphabet(view_.keyText());
        view_.setKeyText(state_.strKeyAlphabet);
        const std::string ciphertext = EncryptMessage(view_.plaintextText(), state_.strKeyAlphabet);
        view_.setCiphertextText(ciphertext);
        // A hide that follows is handed the ciphertext, until plaintextChanged puts the
        // upper-cased plaintext back.
        state_.strPayload = ciphertext;
    });
}

void WindowController::decrypt() {
    runIfIdle([this] {
        // Rebuilt from the key box, so decrypting needs no earlier encrypt.
        state_.strKeyAlphabet = BuildKeyAlphabet(view_.keyText());
        view_.setKeyText(state_.strKeyAlphabet);
        view_.setPlaintextText(DecryptMessage(view_.ciphertextText(), state_.strKeyAlphabet));
    });
}

CommandOutcome WindowController::hide() {
    // Stays Aborted when runIfIdle turns the step away, since only the lambda overwrites it.
    CommandOutcome outcome = CommandOutcome::Aborted;
    runIfIdle([this, &outcome] {
        outcome = runHide(state_.strImagePath, state_.strPayload, state_.intBits, state_.commandRunning, host_);
    });
    return outcome;
}

// Works as hide does and hands on the same intBits buffer, so the two commands share its contents.
CommandOutcome WindowController::reveal() {
    CommandOutcome outcome = CommandOutcome::Aborted;
    runIfIdle(
        [this, &outcome] { outcome = runReveal(state_.strCipherPath, state_.intBits, state_.commandRunning, host_); });
    return outcome;
}

} // namespace mirelith
