#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>

class QDropEvent;
class QMimeData;
class QWidget;

namespace mirelith::app {

// The kind of file a drop target opens; None takes no file at all.
enum class DropKind { Plaintext, Image, None };

// The one local file a drag carries that a target of kind opens, as the bytes its address names, or
// nothing: several files, a remote address or a name of another kind are refused.
std::optional<std::string> droppedFile(const QMimeData& data, DropKind kind);

// Takes the drags on one widget that carry file addresses, so no text box ever inserts one as
// text: a file of the widget's kind goes to open, anything else is refused. Drags of plain text
// go on to the widget itself, unless the widget takes no text (a picture box).
class FileDrop : public QObject {
    Q_OBJECT
public:
    using Open = std::function<void(const std::string& path)>;
    using Busy = std::function<bool()>;

    // Watches target; for a text box, pass its viewport, which gets the drags.
    FileDrop(QWidget* target, DropKind kind, bool takesText, Busy busy, Open open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the drag is the widget's own business rather than this filter's.
    bool leftToWidget(const QDropEvent& event) const;

    DropKind kind_;
    bool takesText_;
    Busy busy_;
    Open open_;
};

} // namespace mirelith::app
