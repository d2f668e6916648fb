#pragma once

#include "bmp/bitmap.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

namespace mirelith::app {

// The region of the picture inside area (picture coordinates), as an image of that region only,
// so a huge picture costs no more than the box it is shown in. Null when they do not meet.
QImage visibleClip(const Bitmap& picture, const QRect& area);

// What a screen reader says of a box: its frame's caption and what it shows, "Plaintext Image:
// sea.bmp, 6000 × 4000", or "Plaintext Image: empty" when fileName is empty.
QString pictureBoxName(const QString& caption, const QString& fileName, int width, int height);

// Shows a picture at its own size from the top left, cut off at the box's edges, on the
// background colour of text areas (white by default). Painting reads the picture's current pixels.
// It takes the focus in its place in the tab order, so that a keyboard reaches it and a screen
// reader tells what it shows; keys do nothing in it.
class PictureBoxWidget : public QWidget {
    Q_OBJECT
public:
    PictureBoxWidget(const Bitmap& picture, const QString& caption, QWidget* parent);

    // The box now shows the picture loaded from path.
    void pictureLoaded(const std::string& path);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Bitmap& picture_;
    QString caption_;
};

} // namespace mirelith::app
