/*
 * Polls every 10 ms for a visible modal widget and hands the first one found to the given
 * function, once.
 */
#include "modal_closer.h"

#include <QApplication>
#include <QWidget>

namespace mirelith::testing {

ModalCloser::ModalCloser(std::function<void(QWidget*)> act) : act_(std::move(act)) {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &ModalCloser::poll);
    timer_.start();
}

void ModalCloser::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || acted_) {
        return;
    }
    // Set first, as acting may run a nested event loop.
    acted_ = true;
    timer_.stop();
    act_(modal);
}

} // namespace mirelith::testing
