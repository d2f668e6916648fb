#include "app/picture_box_widget.h"
#include "carrier_fixtures.h"

#include <QTest>

using namespace mirelith;
using mirelith::app::PictureBoxWidget;
using mirelith::app::visibleClip;

namespace {

constexpr int kBoxWidth = 393;
constexpr int kBoxHeight = 209;

QRgb toRgb(ColorRef c) {
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

Bitmap noisyPicture(int width, int height) {
    return Bitmap::fromColours(width, height, 24, testing::noisyColours(width, height));
}

// The first pixel where the image is not the picture inside its size and the background outside.
QString firstWrongPixel(const QImage& image, const Bitmap& picture, QRgb background) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool inside = x < picture.width() && y < picture.height();
            const QRgb expected = inside ? toRgb(picture.pixel(x, y)) : background;
            if ((image.pixel(x, y) & 0xFFFFFFu) != (expected & 0xFFFFFFu)) {
                return QStringLiteral("(%1, %2)").arg(x).arg(y);
            }
        }
    }
    return {};
}

} // namespace

class PictureBoxTest : public QObject {
    Q_OBJECT
private slots:
    void paintsAtOwnSizeFromTopLeft_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("smaller than the box") << 5 << 3;
        QTest::newRow("exactly the box") << kBoxWidth << kBoxHeight;
        QTest::newRow("larger, cut off") << 600 << 400;
        QTest::newRow("tall and thin") << 1 << 300;
        QTest::newRow("no picture") << 0 << 0;
    }
    void paintsAtOwnSizeFromTopLeft() {
        QFETCH(int, width);
        QFETCH(int, height);
        const Bitmap picture = width ? noisyPicture(width, height) : Bitmap();
        PictureBoxWidget box(picture, nullptr);
        box.resize(kBoxWidth, kBoxHeight);
        const QImage shown = box.grab().toImage();
        QCOMPARE(shown.size(), QSize(kBoxWidth, kBoxHeight));
        const QString wrong = firstWrongPixel(shown, picture, box.palette().color(QPalette::Base).rgb());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // Painting reads the picture as it is now, not a copy made when it was loaded.
    void showsPixelsChangedInPlace() {
        Bitmap picture = noisyPicture(10, 10);
        PictureBoxWidget box(picture, nullptr);
        box.resize(kBoxWidth, kBoxHeight);
        (void)box.grab();
        picture.setPixel(3, 4, makeRgb(1, 2, 3));
        QCOMPARE(box.grab().toImage().pixel(3, 4) & 0xFFFFFFu, qRgb(1, 2, 3) & 0xFFFFFFu);
    }

    void convertsOnlyTheVisibleClip_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("clip");
        QTest::newRow("box at the top left")
            << QRect(0, 0, kBoxWidth, kBoxHeight) << QRect(0, 0, kBoxWidth, kBoxHeight);
        QTest::newRow("exposed strip") << QRect(100, 50, 20, 7) << QRect(100, 50, 20, 7);
        QTest::newRow("past the edges") << QRect(1900, 1400, kBoxWidth, kBoxHeight) << QRect(1900, 1400, 100, 100);
        QTest::newRow("outside") << QRect(2500, 0, 10, 10) << QRect();
    }
    void convertsOnlyTheVisibleClip() {
        QFETCH(QRect, area);
        QFETCH(QRect, clip);
        static const Bitmap picture = noisyPicture(2000, 1500);
        const QImage image = visibleClip(picture, area);
        if (clip.isEmpty()) {
            QVERIFY(image.isNull());
            return;
        }
        QCOMPARE(image.size(), clip.size());
        for (const QPoint at :
             {QPoint(0, 0), QPoint(clip.width() - 1, clip.height() - 1), QPoint(clip.width() / 2, 1)}) {
            QCOMPARE(image.pixel(at) & 0xFFFFFFu,
                     toRgb(picture.pixel(clip.x() + at.x(), clip.y() + at.y())) & 0xFFFFFFu);
        }
    }
};

QTEST_MAIN(PictureBoxTest)
#include "picture_box_test.moc"
