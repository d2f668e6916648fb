#pragma once

#include <QObject>

namespace mirelith::app {

// Keeps the application's active window the one the window system gives the focus to. Qt takes
// an activation that comes while a popup is open for a late one and drops it: when a file dialog is
// accepted with its name completer's popup open, the window gets the focus but is never made
// active, so it sends no focus events to a screen reader and takes no keys. Once no popup is open,
// the window with the focus is made active.
class ActivationKeeper : public QObject {
    Q_OBJECT
public:
    explicit ActivationKeeper(QObject* parent);

    // Makes the window that has the focus active, if it is not; nothing while a popup is open.
    static void catchUp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void catchUpSoon();

    bool queued_ = false;
};

} // namespace mirelith::app
