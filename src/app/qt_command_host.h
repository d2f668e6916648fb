#pragma once

#include "app/event_pump.h"
#include "app/text_box.h"
#include "carrier/box_pictures.h"
#include "carrier/command_host.h"
#include "window/dialogs.h"
#include "window/window_view.h"

namespace mirelith::app {

class PictureBoxWidget;

// The widgets the host reaches.
struct WindowWidgets {
    QLineEdit* key;
    QPlainTextEdit* plaintext;
    QPlainTextEdit* ciphertext;
    PictureBoxWidget* plaintextPicture;
    PictureBoxWidget* cipherPicture;
};

// Hide and Reveal's host and the controller's view, on the real widgets; a call the two share (a
// load, a message, a text box's text) does the same for either. Loads and saves let events
// through the pump; once the program is ending no message is shown.
class QtCommandHost : public CommandHost, public WindowView {
public:
    QtCommandHost(BoxPictures& pictures, const WindowWidgets& widgets, Dialogs& dialogs, EventPump& pump);

    Status loadPictureBox(PictureBox box, const std::string& path) override;
    BitmapInfo readBitmapInfo(PictureBox box) override;
    Bitmap& openPixelContext(PictureBox box) override;
    void closePixelContext(PictureBox box) override;
    void repaintPictureBox(PictureBox box) override;
    Status savePictureFile(PictureBox box, const std::string& path) override;
    void showMessage(const std::string& text, const std::string& title, MessageStyle style) override;
    bool pumpEvents() override;
    std::string plaintextText() override;
    void setCiphertextText(const std::string& text) override;

    std::string keyText() override;
    void setKeyText(const std::string& text) override;
    void setPlaintextText(const std::string& text) override;
    std::string ciphertextText() override;

private:
    PictureBoxWidget* pictureWidget(PictureBox box) const;

    BoxPictures& pictures_;
    WindowWidgets widgets_;
    Dialogs& dialogs_;
    EventPump& pump_;
    LineBox key_;
    TextBox plaintext_;
    TextBox ciphertext_;
};

} // namespace mirelith::app
