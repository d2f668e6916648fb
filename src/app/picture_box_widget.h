#pragma once

#include "bmp/bitmap.h"

#include <QImage>
#include <QRect>
#include <QWidget>

namespace mirelith::app {

// The region of the picture inside area (picture coordinates), as an image of that region only,
// so a huge picture costs no more than the box it is shown in. Null when they do not meet.
QImage visibleClip(const Bitmap& picture, const QRect& area);

// Shows a picture at its own size from the top left, cut off at the box's edges, on the
// background colour of text areas (white by default). Painting reads the picture's current pixels.
class PictureBoxWidget : public QWidget {
    Q_OBJECT
public:
    PictureBoxWidget(const Bitmap& picture, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Bitmap& picture_;
};

} // namespace mirelith::app
