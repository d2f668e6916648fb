#include "app/file_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace mirelith::app {
namespace {

// The names the File menu's dialogs offer, in any case, as cameras and Windows write them.
bool hasKindsName(const QByteArray& path, DropKind kind) {
    switch (kind) {
    case DropKind::Plaintext:
        return path.toLower().endsWith(".txt");
    case DropKind::Image:
        return path.toLower().endsWith(".bmp");
    case DropKind::None:
        return false;
    }
    return false;
}

} // namespace

std::optional<std::string> droppedFile(const QMimeData& data, DropKind kind) {
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1) {
        return std::nullopt;
    }
    const QUrl& url = urls.constFirst();
    // A file on another host would read as a local path ("//host/...") that names something else.
    if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == QStringLiteral("localhost"))) {
        return std::nullopt;
    }
    // The address's escapes name the bytes; decoded as UTF-8 a byte that is not ("%FF") would turn
    // into U+FFFD and name another file. Nor does a name go on past a NUL ("%00") for the system.
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (path.isEmpty() || path.contains('\0') || !hasKindsName(path, kind)) {
        return std::nullopt;
    }
    return path.toStdString();
}

FileDrop::FileDrop(QWidget* target, DropKind kind, bool takesText, Busy busy, Open open)
    : QObject(target), kind_(kind), takesText_(takesText), busy_(std::move(busy)), open_(std::move(open)) {
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

bool FileDrop::leftToWidget(const QDropEvent& event) const {
    return takesText_ && !event.mimeData()->hasUrls();
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
        return QObject::eventFilter(watched, event);
    }
    auto* drop = static_cast<QDropEvent*>(event);
    if (leftToWidget(*drop)) {
        return false;
    }
    std::optional<std::string> path = droppedFile(*drop->mimeData(), kind_);
    // Copied, never moved: the file stays where it is.
    if (!path || busy_() || !(drop->possibleActions() & Qt::CopyAction)) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop) {
        // Opened once the drop has returned, so a message box does not hold up the drag's source.
        QTimer::singleShot(0, this, [this, file = std::move(*path)] { open_(file); });
    }
    return true;
}

} // namespace mirelith::app
