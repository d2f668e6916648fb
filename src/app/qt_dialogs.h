#pragma once

#include "window/dialogs.h"

#include <QObject>
#include <QString>

class QWidget;

namespace mirelith::app {

// "*.bmp" patterns for an extension, with the extension as its description: ".bmp (*.bmp)".
QString nameFilterFor(const std::string& filter);

// Dialogs as Qt message boxes and file dialogs over the window. Never visible itself: it only
// opens the dialogs, like the form's file dialog component.
class QtDialogs : public QObject, public Dialogs {
    Q_OBJECT
public:
    explicit QtDialogs(QWidget* window);

    void showMessage(const std::string& text, const std::string& title, MessageStyle style) override;
    void postMessage(const std::string& text, const std::string& title, MessageStyle style) override;
    std::string chooseOpenFile(const std::string& title, const std::string& initialName,
                               const std::string& filter) override;

private:
    QWidget* window_;
};

} // namespace mirelith::app
