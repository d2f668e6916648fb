#pragma once

#include <QObject>

namespace mirelith::app {

// A line edit that takes the focus by Tab selects its text, and so tells a screen reader that its
// caret moved before Qt tells it that the focus came: Orca then takes the field for the focus
// without a word and the focus event that follows for one it has already announced. For every
// line edit of the application the focus is told first.
class FocusSaidFirst : public QObject {
    Q_OBJECT
public:
    explicit FocusSaidFirst(QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace mirelith::app
