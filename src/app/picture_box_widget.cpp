#include "app/picture_box_widget.h"

#include <QPaintEvent>
#include <QPainter>

namespace mirelith::app {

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

PictureBoxWidget::PictureBoxWidget(const Bitmap& picture, QWidget* parent) : QWidget(parent), picture_(picture) {
    // Nothing to type into, and no focus mark to show, so the box is no stop in the tab order.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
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
}

} // namespace mirelith::app
