/*
 * Checks how PictureBoxWidget paints, how pictureBoxName words its text and which part of a
 * picture visibleClip converts. The painting tests fill a Bitmap with noisy colours, grab the
 * widget into an image and compare that with the source pixel by pixel, so a shift, a scaling or a
 * swapped colour channel shows up. The box has to follow later changes to the Bitmap, so the tests
 * declare the picture before the box and it outlives it. A slot ending in _data supplies the rows
 * for the slot of the same name, which Qt Test runs once per row.
 */
#include "app/picture_box_widget.h"
#include "carrier_fixtures.h"

#include <QLineEdit>
#include <QTest>

using namespace mirelith;
using mirelith::app::PictureBoxWidget;
using mirelith::app::visibleClip;

namespace {

// The rows of the painting test are chosen around this size: 600 × 400 must stay larger in both
// directions, or that row no longer tests cutting off.
constexpr int kBoxWidth = 393;
constexpr int kBoxHeight = 209;

// A ColorRef holds red in its lowest byte and blue in its third, the reverse of QRgb: 0x030201
// becomes qRgb(1, 2, 3).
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
            // The mask drops the alpha byte, so only red, green and blue decide.
            if ((image.pixel(x, y) & 0xFFFFFFu) != (expected & 0xFFFFFFu)) {
                return QStringLiteral("(%1, %2)").arg(x).arg(y);
            }
        }
    }
    // An empty string means that no pixel differed; callers test it with isEmpty().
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
        // Width 0 stands for a box without a picture. The default Bitmap then has to count as
        // having no pixel inside, so the whole box is expected in the background colour.
        const Bitmap picture = width ? noisyPicture(width, height) : Bitmap();
        PictureBoxWidget box(picture, QStringLiteral("Plaintext Image"), nullptr);
        box.resize(kBoxWidth, kBoxHeight);
        const QImage shown = box.grab().toImage();
        QCOMPARE(shown.size(), QSize(kBoxWidth, kBoxHeight));
        const QString wrong = firstWrongPixel(shown, picture, box.palette().color(QPalette::Base).rgb());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // Painting reads the picture as it is now, not a copy made when it was loaded.
    void showsPixelsChangedInPlace() {
        Bitmap picture = noisyPicture(10, 10);
        PictureBoxWidget box(picture, QStringLiteral("Plaintext Image"), nullptr);
        box.resize(kBoxWidth, kBoxHeight);
        (void)box.grab();
        // The box has already been painted once here, so a copy kept from the first paint would
        // fail the check just as one taken in the constructor would.
        picture.setPixel(3, 4, makeRgb(1, 2, 3));
        QCOMPARE(box.grab().toImage().pixel(3, 4) & 0xFFFFFFu, qRgb(1, 2, 3) & 0xFFFFFFu);
    }

    // With the focus the box draws a mark inside its edges and leaves the rest of the picture as it
    // is; without it, none.
    void showsWhenItHasTheFocus() {
        const Bitmap picture = noisyPicture(kBoxWidth, kBoxHeight);
        QWidget window;
        // The box and the line edit live on the stack and are declared after their parent, so they
        // are destroyed first and the window never tries to delete them.
        PictureBoxWidget box(picture, QStringLiteral("Plaintext Image"), &window);
        box.resize(kBoxWidth, kBoxHeight);
        QLineEdit elsewhere(&window);
        elsewhere.move(0, kBoxHeight);
        window.show();
        window.activateWindow();
        // A widget has the keyboard focus only in an active window, so the focus checks below
        // depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        elsewhere.setFocus();
        const QImage plain = box.grab().toImage();
        // The picture fills the box exactly, so the background argument 0 is never compared with
        // anything.
        QVERIFY2(firstWrongPixel(plain, picture, 0).isEmpty(), "a box without the focus shows a mark");
        box.setFocus(Qt::TabFocusReason);
        QVERIFY(box.hasFocus());
        const QImage focused = box.grab().toImage();
        // Counts the changed pixels in the outer three rows and columns. A closed line one pixel
        // wide round the box has 2 × 393 + 2 × 207 = 1200 pixels; the test asks for more than 393
        // + 209 = 602, so a dotted or partly hidden mark needs just over half of that.
        int changedOnRim = 0;
        for (int y = 0; y < kBoxHeight; ++y) {
            for (int x = 0; x < kBoxWidth; ++x) {
                const bool rim = x < 3 || y < 3 || x >= kBoxWidth - 3 || y >= kBoxHeight - 3;
                if (focused.pixel(x, y) != plain.pixel(x, y)) {
                    QVERIFY2(rim, qPrintable(QStringLiteral("changed at (%1, %2)").arg(x).arg(y)));
                    ++changedOnRim;
                }
            }
        }
        // Along most of the four edges, so it is seen whatever part of the box one looks at.
        QVERIFY2(changedOnRim > kBoxWidth + kBoxHeight, qPrintable(QString::number(changedOnRim)));
        // Losing the focus must bring back exactly the first image, with no trace of the mark.
        elsewhere.setFocus();
        QCOMPARE(box.grab().toImage(), plain);
    }

    void namesSayWhatIsShown_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("name");
        QTest::newRow("loaded") << "Plaintext Image"
                                << "sea.bmp" << 6000 << 4000 << "Plaintext Image: sea.bmp, 6000 × 4000";
        QTest::newRow("empty") << "Plaintext Image"
                               << "" << 0 << 0 << "Plaintext Image: empty";
        QTest::newRow("cipher, a name with a comma") << "Cipher Image"
                                                     << "a, b.bmp" << 1 << 1 << "Cipher Image: a, b.bmp, 1 × 1";
        // Taken as it is, not as a place for the numbers.
        QTest::newRow("a name with percent signs") << "Plaintext Image"
                                                   << "%1 %3.bmp" << 7 << 9 << "Plaintext Image: %1 %3.bmp, 7 × 9";
    }
    void namesSayWhatIsShown() {
        QFETCH(QString, caption);
        QFETCH(QString, file);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, name);
        QCOMPARE(app::pictureBoxName(caption, file, width, height), name);
    }

    void convertsOnlyTheVisibleClip_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("clip");
        QTest::newRow("box at the top left")
            << QRect(0, 0, kBoxWidth, kBoxHeight) << QRect(0, 0, kBoxWidth, kBoxHeight);
        QTest::newRow("exposed strip") << QRect(100, 50, 20, 7) << QRect(100, 50, 20, 7);
        // The area is cut at the picture's 2000 × 1500 edge: 2000 - 1900 and 1500 - 1400 leave 100
        // × 100.
        QTest::newRow("past the edges") << QRect(1900, 1400, kBoxWidth, kBoxHeight) << QRect(1900, 1400, 100, 100);
        QTest::newRow("outside") << QRect(2500, 0, 10, 10) << QRect();
    }
    void convertsOnlyTheVisibleClip() {
        QFETCH(QRect, area);
        QFETCH(QRect, clip);
        // Static, so the three million pixels are made once and shared by the four rows.
        static const Bitmap picture = noisyPicture(2000, 1500);
        const QImage image = visibleClip(picture, area);
        if (clip.isEmpty()) {
            QVERIFY(image.isNull());
            return;
        }
        QCOMPARE(image.size(), clip.size());
        for (const QPoint at :
             {QPoint(0, 0), QPoint(clip.width() - 1, clip.height() - 1), QPoint(clip.width() / 2, 1)}) {
            // The image starts at the clip's corner, not the picture's. For the exposed strip,
            // point (10, 1) of the image must be pixel (110, 51) of the picture.
            QCOMPARE(image.pixel(at) & 0xFFFFFFu,
                     toRgb(picture.pixel(clip.x() + at.x(), clip.y() + at.y())) & 0xFFFFFFu);
        }
    }
};

QTEST_MAIN(PictureBoxTest)
#include "picture_box_test.moc"
