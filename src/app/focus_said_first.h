#pragma once

#include <QObject>

namespace mirelith::app {

// A line edit that takes the focus by Tab selects its text as the focus arrives, so a screen
// reader hears its caret move before it hears that the focus came: Orca then takes the field for
// the focus without a word, and the focus event that follows for one it has already announced.
// While the accessibility bridge is on (a screen reader or the desktop's accessibility setting),
// every line edit of the application selects its text only once the focus has been told; with it
// off, nothing changes.
class FocusSaidFirst : public QObject {
    Q_OBJECT
public:
    explicit FocusSaidFirst(QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace mirelith::app
