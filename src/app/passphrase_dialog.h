#pragma once

#include "app/event_pump.h"
#include "window/passphrase_dialogs.h"

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QRadioButton;

namespace mirelith::app {

class PassphraseField;

// The modal passphrase dialog: to hide, the passphrase twice and the form; to reveal, once. OK
// stays disabled while a field is empty or the two differ, which a note says; Enter confirms and
// Escape cancels.
class PassphraseDialog : public QDialog {
    Q_OBJECT
public:
    enum class Purpose { Hide, Reveal };

    // note, when not empty, is shown below the choice of form.
    PassphraseDialog(Purpose purpose, const QString& note, QWidget* parent);

    PassphraseForm form() const;
    // The passphrase in UTF-8 into passphrase; every field is wiped.
    void takePassphrase(seal::SecretBytes& passphrase);

private:
    void fieldsChanged();

    PassphraseField* passphrase_ = nullptr;
    PassphraseField* again_ = nullptr;
    QLabel* differ_ = nullptr;
    QRadioButton* concealed_ = nullptr;
    QRadioButton* sealed_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

// The passphrase dialogs over the window. Nothing is asked once the program is ending.
class QtPassphraseDialogs : public PassphraseDialogs {
public:
    QtPassphraseDialogs(QWidget* window, EventPump& pump) : window_(window), pump_(pump) {}

    bool askHidePassphrase(const std::string& note, seal::SecretBytes& passphrase, PassphraseForm& form) override;
    bool askRevealPassphrase(seal::SecretBytes& passphrase) override;

private:
    QWidget* window_;
    EventPump& pump_;
};

} // namespace mirelith::app
