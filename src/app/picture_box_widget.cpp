#include "app/picture_box_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFile>
#include <QFileInfo>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace mirelith::app {
namespace {

// The width of the focus mark's outer line.
constexpr int kFocusLine = 2;

// Qt gives a plain widget no role of its own; a box that shows a picture is a graphic.
QAccessibleInterface* pictureBoxAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(PictureBoxWidget::staticMetaObject.className()) && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    }
    return nullptr;
}

} // namespace

QImage visibleClip(const Bitmap& picture, const QRect& area) {
    const QRect clip = area.intersected(QRect(0, 0, picture.width(), picture.height()));
    if (clip.isEmpty()) {
        return {};
    }
    QImage image(clip.size(), QImage::Format_RGB32);
    for (int y = 0; y < clip.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < clip.width(); ++x) {
            const ColorRef c = picture.pixel(clip.x() + x, clip.y() + y);
            line[x] =
                qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
        }
    }
    return image;
}

QString pictureBoxName(const QString& caption, const QString& fileName, int width, int height) {
    if (fileName.isEmpty()) {
        return QStringLiteral("%1: empty").arg(caption);
    }
    // One arg() for all four, so a % in a file name is not taken for a place of the numbers.
    return QStringLiteral("%1: %2, %3 \u00d7 %4")
        .arg(caption, fileName, QString::number(width), QString::number(height));
}

PictureBoxWidget::PictureBoxWidget(const Bitmap& picture, const QString& caption, QWidget* parent)
    : QWidget(parent), picture_(picture), caption_(caption) {
    static const bool roleInstalled = [] {
        QAccessible::installFactory(pictureBoxAccessible);
        return true;
    }();
    (void)roleInstalled;
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(pictureBoxName(caption_, {}, 0, 0));
}

void PictureBoxWidget::pictureLoaded(const std::string& path) {
    // The name as the file system has it; a path's folders say nothing of the picture.
    const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName();
    setAccessibleName(pictureBoxName(caption_, name, picture_.width(), picture_.height()));
}

void PictureBoxWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect().intersected(rect());
    // The background of text areas (white by default), so an empty box stands out from its frame.
    painter.fillRect(area, palette().color(QPalette::Base));
    const QRect shown = area.intersected(QRect(0, 0, picture_.width(), picture_.height()));
    if (!shown.isEmpty()) {
        painter.drawImage(shown.topLeft(), visibleClip(picture_, shown));
    }
    if (hasFocus()) {
        // Two lines along the edges, the selection colour on the base one, so the mark shows on
        // any picture. Styles draw theirs over the whole box or only after keyboard use; a box has
        // no caret or other sign of the focus.
        painter.setClipRect(area);
        // A frame of width pixels inside around, in colour; returns what it leaves inside.
        auto frame = [&painter](const QRect& around, int width, const QColor& colour) {
            const QRect inside = around.adjusted(width, width, -width, -width);
            QPainterPath ring;
            ring.addRect(around);
            ring.addRect(inside);
            painter.fillPath(ring, colour);
            return inside;
        };
        frame(frame(rect(), kFocusLine, palette().color(QPalette::Highlight)), 1, palette().color(QPalette::Base));
    }
}

} // namespace mirelith::app
