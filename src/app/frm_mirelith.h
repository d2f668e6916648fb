#pragma once

#include "app/command_line.h"
#include "app/event_pump.h"
#include "carrier/box_pictures.h"
#include "carrier/command_state.h"
#include "seal/sealed_format.h"

#include <QMainWindow>

#include <memory>
#include <vector>

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace mirelith {
class Dialogs;
class PassphraseCommands;
class PassphraseDialogs;
class WindowController;
class WorkThread;
} // namespace mirelith

namespace mirelith::app {

class PictureBoxWidget;
class QtDialogs;
class QtCommandHost;

// What tests put in place of the window's own: each left empty is the window's own.
struct WindowSeams {
    // The message boxes and file choices.
    Dialogs* dialogs = nullptr;
    // The passphrase dialogs.
    PassphraseDialogs* passphraseDialogs = nullptr;
    // What a key derivation of the Passphrase menu costs.
    seal::Limits keyLimits = seal::kDefaultLimits;
};

// The main window: key bar, message boxes, the two pictures, Hide and Reveal, and the Passphrase
// menu.
class FrmMirelith : public QMainWindow {
    Q_OBJECT
public:
    // dialogs answers the message boxes and file choices; by default the window's own Qt dialogs.
    explicit FrmMirelith(Dialogs* dialogs = nullptr, QWidget* parent = nullptr);
    explicit FrmMirelith(const WindowSeams& seams, QWidget* parent = nullptr);
    ~FrmMirelith() override;

    const CommandState& state() const { return state_; }
    const BoxPictures& pictures() const { return pictures_; }
    EventPump& eventPump() { return pump_; }

    // Opens each file as its File menu item would once it is chosen, in order.
    void openFiles(const std::vector<FileToOpen>& files);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void openPlaintextFile();
    void openImageFile();
    void openCipherImage();
    void exitProgram();
    void encryptMessage();
    void decryptMessage();
    void hideMessage();
    void revealMessage();
    void hideWithPassphrase();
    void revealWithPassphrase();
    void plaintextChanged();

private:
    void createControls();
    void createMenus();
    void setControlTabOrder();
    void connectControls();
    void takeFileDrops();

    CommandState state_;
    BoxPictures pictures_;
    EventPump pump_;

    QGroupBox* keyFrame_ = nullptr;
    QLineEdit* keyEdit_ = nullptr;
    QPushButton* encryptButton_ = nullptr;
    QPushButton* decryptButton_ = nullptr;
    QGroupBox* plaintextFrame_ = nullptr;
    QPlainTextEdit* plaintextEdit_ = nullptr;
    QGroupBox* ciphertextFrame_ = nullptr;
    QPlainTextEdit* ciphertextEdit_ = nullptr;
    QGroupBox* plaintextImageFrame_ = nullptr;
    PictureBoxWidget* plaintextPicture_ = nullptr;
    QGroupBox* cipherImageFrame_ = nullptr;
    PictureBoxWidget* cipherPicture_ = nullptr;
    QPushButton* hideButton_ = nullptr;
    QPushButton* revealButton_ = nullptr;
    QtDialogs* ownDialogs_ = nullptr;

    Dialogs* dialogs_ = nullptr;
    std::unique_ptr<HeldMessages> heldMessages_;
    bool shownOnce_ = false;
    std::unique_ptr<QtCommandHost> host_;
    std::unique_ptr<WindowController> controller_;
    std::unique_ptr<PassphraseDialogs> ownPassphraseDialogs_;
    std::unique_ptr<WorkThread> workThread_;
    std::unique_ptr<PassphraseCommands> passphraseCommands_;
};

} // namespace mirelith::app
