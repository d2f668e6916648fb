#pragma once

#include "carrier/command_host.h"
#include "carrier/command_outcome.h"
#include "carrier/command_state.h"
#include "seal/sealed_format.h"
#include "window/passphrase_dialogs.h"
#include "window/window_controller.h"
#include "window/window_view.h"
#include "window/work_thread.h"

#include <optional>
#include <string>

namespace mirelith {

// The Passphrase menu's two commands, under the controller's busy rule. The passphrase is asked
// through dialogs, held in locked memory for the one command and wiped at its end; the key
// derivation and what needs the key run on thread. Messages and pictures go through host, as
// Hide's and Reveal's do; the plaintext box is read and written through view.
class PassphraseCommands {
public:
    // limits is what a key derivation costs, the default but in tests.
    PassphraseCommands(WindowController& controller, CommandState& state, WindowView& view, CommandHost& host,
                       PassphraseDialogs& dialogs, WorkThread& thread, seal::Limits limits = seal::kDefaultLimits)
        : controller_(controller), state_(state), view_(view), host_(host), dialogs_(dialogs), thread_(thread),
          limits_(limits) {}

    // "Hide with Passphrase...": the plaintext box's bytes as they are, concealed in the picture at
    // strImagePath or sealed and hidden by Hide, into the cipher image beside it.
    CommandOutcome hide();
    // "Reveal with Passphrase...": the message concealed or sealed in the picture at
    // strCipherPath, whichever it holds, into the plaintext box.
    CommandOutcome reveal();

private:
    // What the chosen picture takes, in bytes of text, each way.
    struct Room {
        std::uint64_t concealed = 0;
        // Why the picture takes no concealed message, when its layout is one the concealing
        // cannot read.
        std::optional<std::string> concealRefusal;
        std::size_t sealed = 0;
        std::string note;
    };

    CommandOutcome hideSteps();
    CommandOutcome revealSteps();
    std::optional<Room> measureRoom(const std::string& imagePath, const BitmapInfo& info);
    CommandOutcome failed(const Error& error, const char* title);

    WindowController& controller_;
    CommandState& state_;
    WindowView& view_;
    CommandHost& host_;
    PassphraseDialogs& dialogs_;
    WorkThread& thread_;
    seal::Limits limits_;
};

// The longest text whose sealed form Hide puts in a width x height picture: at most
// seal::kMaxPlainBytes, 0 when none fits.
std::size_t sealedRoom(std::int32_t width, std::int32_t height);

} // namespace mirelith
