#pragma once

#include "window/passphrase_dialogs.h"
#include "window/work_thread.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirelith::testing {

// Passphrase dialogs that answer from a script and record what was asked, so no test waits on a
// window: "hide" (with " | " and the note when there is one) or "reveal".
class ScriptedPassphrases : public PassphraseDialogs {
public:
    struct Answer {
        std::optional<std::string> passphrase; // none: cancelled
        PassphraseForm form = PassphraseForm::Concealed;
    };

    bool askHidePassphrase(const std::string& note, seal::SecretBytes& passphrase, PassphraseForm& form) override;
    bool askRevealPassphrase(seal::SecretBytes& passphrase) override;

    // Cancelled once the script has run out.
    std::deque<Answer> answers;
    std::vector<std::string> asked;
    // Runs as each dialog is shown, as events reaching the window then would.
    std::function<void()> onAsk;

private:
    bool answer(seal::SecretBytes& passphrase, PassphraseForm* form);
};

// The work run at once on the calling thread, for the controller's tests.
class InlineWorkThread : public WorkThread {
public:
    bool run(const std::function<void(const Pump& pump)>& work) override;

    // Runs just before the work, as events the window handles while the work runs would.
    std::function<void()> during;
    // The program began to end while the work ran: the work's pump says stop, run says false.
    bool ending = false;
    int runs = 0;
};

} // namespace mirelith::testing
