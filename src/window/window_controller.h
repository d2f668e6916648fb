#pragma once

#include "carrier/command_host.h"
#include "carrier/command_outcome.h"
#include "carrier/command_state.h"
#include "window/dialogs.h"
#include "window/window_view.h"

#include <functional>
#include <string>

namespace mirelith {

// The window's steps, one a menu item, button or text change, on the commands' state. Knows
// no widget: the window hands each event over at once. Its own steps reach the boxes through
// view; Hide and Reveal are handed host.
class WindowController {
public:
    WindowController(CommandState& state, WindowView& view, CommandHost& host, Dialogs& dialogs)
        : state_(state), view_(view), host_(host), dialogs_(dialogs) {}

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
    // Aborted when turned away because another step is under way.
    CommandOutcome hide();
    CommandOutcome reveal();

    // A step is under way (Hide, Reveal and the file steps let events through meanwhile); no
    // other may start.
    bool busy() const { return state_.commandRunning || working_; }

    // The window's busy rule, for every step but plaintextChanged, the passphrase commands' too:
    // while busy() a step does not start; otherwise it runs with busy() true.
    void runIfIdle(const std::function<void()>& step);

private:
    // The steps after a choice.
    void loadPlaintext(const std::string& path);
    void loadImage(const std::string& path);
    void loadCipher(const std::string& path);

    CommandState& state_;
    WindowView& view_;
    CommandHost& host_;
    Dialogs& dialogs_;
    bool working_ = false;
};

} // namespace mirelith
