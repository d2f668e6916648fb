#pragma once

#include "app/dialogs.h"
#include "app/window_view.h"
#include "carrier/command_outcome.h"
#include "carrier/window_state.h"

#include <string>

namespace mirelith::app {

// The window's steps, one a menu item, button or text change, on the window's state. Knows
// no widget: the window hands each event over at once.
class WindowController {
public:
    WindowController(WindowState& state, WindowView& view, Dialogs& dialogs)
        : state_(state), view_(view), dialogs_(dialogs) {}

    // Both paths, payload, key alphabet and bit buffer start empty.
    void start();
    // Called for every change of the plaintext box, typed or written.
    void plaintextChanged();

    void openPlaintextFile();
    void openImageFile();
    void openCipherImage();
    // The same steps for a file already chosen, as from the command line.
    void openPlaintextPath(const std::string& path);
    void openImagePath(const std::string& path);
    void openCipherPath(const std::string& path);
    void encrypt();
    void decrypt();
    CommandOutcome hide();
    CommandOutcome reveal();

    // Hide, Reveal or a file step is under way, with events let through; others must wait.
    bool busy() const { return state_.commandRunning || working_; }

private:
    // The steps after a choice.
    void loadPlaintext(const std::string& path);
    void loadImage(const std::string& path);
    void loadCipher(const std::string& path);

    WindowState& state_;
    WindowView& view_;
    Dialogs& dialogs_;
    bool working_ = false;
};

} // namespace mirelith::app
