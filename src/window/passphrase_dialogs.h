#pragma once

#include "seal/secret_bytes.h"

#include <string>

namespace mirelith {

// How Hide with Passphrase keeps the message.
enum class PassphraseForm {
    Concealed, // spread over the picture at places only the passphrase gives
    Sealed,    // sealed, then hidden as an ordinary message that any reader of the format finds
};

// The passphrase dialogs, behind one seam so tests can answer them without a window. Each
// fills passphrase, allocated by the caller with room for seal::kMaxPassphraseBytes, with the
// typed passphrase in UTF-8, and keeps no copy of it.
class PassphraseDialogs {
public:
    virtual ~PassphraseDialogs() = default;

    // The passphrase twice and the form, concealed unless chosen otherwise; note, when not
    // empty, warns of the picture. False when cancelled: passphrase stays empty.
    virtual bool askHidePassphrase(const std::string& note, seal::SecretBytes& passphrase, PassphraseForm& form) = 0;
    // The passphrase once. False when cancelled.
    virtual bool askRevealPassphrase(seal::SecretBytes& passphrase) = 0;
};

} // namespace mirelith
