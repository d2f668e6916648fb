#pragma once

#include "seal/secret_bytes.h"

#include <QLineEdit>

#include <cstddef>

namespace mirelith::app {

// A masked one-line field for a passphrase that leaves nothing of it behind. The line edit keeps
// its text in one buffer, here reserved up front so that typing never moves it (a move would free
// a copy unwiped), and each typed character in its undo history; take() and the destructor
// overwrite both where they lie. A masked field gives nothing to the clipboard, and it takes no
// drags out.
class PassphraseField : public QLineEdit {
    Q_OBJECT
public:
    // UTF-16 units a field takes: their UTF-8 stays within seal::kMaxPassphraseBytes.
    static constexpr int kMaxChars = 1024;

    explicit PassphraseField(QWidget* parent = nullptr);
    ~PassphraseField() override;

    // The text in UTF-8 into passphrase (capacity seal::kMaxPassphraseBytes), then wiped.
    void take(seal::SecretBytes& passphrase);
    // Overwrites the text and the undo history, and leaves the field empty.
    void wipe();

private:
    // How many steps the undo history can hold at most, from the edits seen so far.
    std::size_t historyBound_ = 0;
    qsizetype lastLength_ = 0;
};

// UTF-16 as UTF-8 into out, which must have room for 3 bytes a unit; a lone surrogate, which
// no keyboard gives, becomes U+FFFD. Returns the bytes written.
std::size_t utf16ToUtf8(const char16_t* units, std::size_t count, std::uint8_t* out);

} // namespace mirelith::app
