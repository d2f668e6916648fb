#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

namespace mirelith::testing {

// Waits in the event loop for the next modal dialog and hands it to act, which must close it.
// Lets a test drive a real QMessageBox or QFileDialog, whose exec() would otherwise block.
class ModalCloser : public QObject {
    Q_OBJECT
public:
    explicit ModalCloser(std::function<void(QWidget*)> act);

    bool acted() const { return acted_; }

private:
    void poll();

    std::function<void(QWidget*)> act_;
    QTimer timer_;
    bool acted_ = false;
};

} // namespace mirelith::testing
