/*
 * Both asks record a line and then share answer(), which runs the hook, uses up the front of the
 * script and copies it into the caller's buffer.
 */
#include "scripted_passphrases.h"

#include <cstring>

namespace mirelith::testing {

bool ScriptedPassphrases::answer(seal::SecretBytes& passphrase, PassphraseForm* form) {
    if (onAsk) {
        onAsk();
    }
    // An empty script and an entry without a passphrase both cancel, but the entry is used up.
    if (answers.empty() || !answers.front().passphrase) {
        if (!answers.empty()) {
            answers.pop_front();
        }
        return false;
    }
    const Answer next = answers.front();
    answers.pop_front();
    const std::string& typed = *next.passphrase;
    // An answer over the buffer's capacity is used up too and reads as a cancel.
    if (typed.size() > passphrase.capacity()) {
        return false;
    }
    passphrase.resize(typed.size());
    if (!typed.empty()) {
        std::memcpy(passphrase.data(), typed.data(), typed.size());
    }
    if (form) {
        *form = next.form;
    }
    return true;
}

bool ScriptedPassphrases::askHidePassphrase(const std::string& note, seal::SecretBytes& passphrase,
                                            PassphraseForm& form) {
    asked.push_back(note.empty() ? "hide" : "hide | " + note);
    return answer(passphrase, &form);
}

bool ScriptedPassphrases::askRevealPassphrase(seal::SecretBytes& passphrase) {
    asked.push_back("reveal");
    return answer(passphrase, nullptr);
}

bool InlineWorkThread::run(const std::function<void(const Pump& pump)>& work) {
    ++runs;
    if (during) {
        during();
    }
    // The pump reads ending at each call, so a change during the work counts.
    work([this] { return !ending; });
    return !ending;
}

} // namespace mirelith::testing
