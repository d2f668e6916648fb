#pragma once

#include "app/frm_mirelith.h"
#include "message_style_qtest.h"
#include "scripted_dialogs.h"
#include "scripted_passphrases.h"

#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <string>

namespace mirelith::testing {

// How the window's passphrase commands run in a test.
struct PassphraseSetup {
    // The window's own Qt dialogs instead of the scripted answers.
    bool realDialogs = false;
    // The key derivations' cost: the least unless the test needs the real one.
    seal::Limits keyLimits = seal::kLeastLimits;
};

// The real window, shown offscreen, with scripted dialogs and a pump that lets events through
// on every call, so what happens during a pump does not hang on timing.
class WindowFixture {
public:
    explicit WindowFixture(const PassphraseSetup& setup = {});

    template <typename T> T* find(const char* name) const {
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        if (!found) {
            qFatal("no control %s", name);
        }
        return found;
    }
    QLineEdit* key() const { return find<QLineEdit>("txtKey"); }
    QPlainTextEdit* plaintext() const { return find<QPlainTextEdit>("txtPlaintext"); }
    QPlainTextEdit* ciphertext() const { return find<QPlainTextEdit>("txtCiphertext"); }
    QWidget* picture(const char* name) const { return find<QWidget>(name); }

    // Single-byte texts of the boxes, line breaks as "\r\n".
    std::string plaintextBytes() const;
    std::string ciphertextBytes() const;
    std::string keyBytes() const;
    const CommandState& state() const { return window.state(); }

    void trigger(const char* actionName) const { find<QAction>(actionName)->trigger(); }
    void click(const char* buttonName) const;
    // Answers the next file dialog with name, then picks the menu item.
    void choose(const char* actionName, const std::string& name);
    // Types text key by key; characters outside ASCII arrive as key events with their text.
    static void type(QWidget* box, const QString& text);
    // Replaces a box's text by keyboard: select all, then type.
    static void retype(QWidget* box, const QString& text);

    // What the picture box shows.
    QImage shown(const char* name) const;

    ScriptedDialogs dialogs;
    ScriptedPassphrases passphrases;
    app::FrmMirelith window;
};

} // namespace mirelith::testing
