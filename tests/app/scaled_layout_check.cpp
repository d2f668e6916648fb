// At the scale in QT_SCALE_FACTOR (CTest runs it at 1, 1.25, 1.5, 1.75 and 2), every control lies
// whole inside its frame, its edges fall on whole device pixels, the text boxes' borders and the
// menu bar's bottom line are drawn whole, and a window manager can give the window the size it
// asks for.
#include "window_fixture.h"

#include <QMenuBar>
#include <QTest>

#include <cmath>
#include <memory>
#include <utility>

using mirelith::testing::WindowFixture;

namespace {

const char* const kControls[] = {"Frame5",       "txtKey",    "btnEncrypt",    "btnDecrypt", "Frame1",
                                 "txtPlaintext", "Frame2",    "txtCiphertext", "Frame3",     "picPlaintext",
                                 "Frame4",       "picCipher", "Command1",      "btnReveal"};

bool whole(qreal value) {
    return qFuzzyCompare(value + 1, std::round(value) + 1);
}

} // namespace

class ScaledLayoutCheck : public QObject {
    Q_OBJECT
private slots:
    void init() { f = std::make_unique<WindowFixture>(); }
    void cleanup() { f.reset(); }

    void controlsWholeAndOnDevicePixels_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : kControls) {
            QTest::newRow(name) << name;
        }
    }
    void controlsWholeAndOnDevicePixels() {
        QFETCH(QString, name);
        const QWidget* control = f->find<QWidget>(name.toLatin1().constData());
        QVERIFY(control->isVisible());
        QVERIFY2(control->parentWidget()->rect().contains(control->geometry()), qPrintable(name));
        // The first and the last row and column of the control, where a border is drawn.
        const qreal ratio = f->window.devicePixelRatioF();
        const QPoint first = control->mapTo(&f->window, QPoint(0, 0));
        const QPoint last = control->mapTo(&f->window, QPoint(control->width() - 1, control->height() - 1));
        for (const QPoint& corner : {first, last}) {
            QVERIFY2(
                whole(corner.x() * ratio) && whole(corner.y() * ratio),
                qPrintable(QStringLiteral("%1 at (%2, %3) × %4").arg(name).arg(corner.x()).arg(corner.y()).arg(ratio)));
        }
    }

    // What the person sees: each text box has its border on all four sides.
    void textBoxBordersDrawn_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"txtKey", "txtPlaintext", "txtCiphertext"}) {
            QTest::newRow(name) << name;
        }
    }
    void textBoxBordersDrawn() {
        QFETCH(QString, name);
        const QWidget* box = f->find<QWidget>(name.toLatin1().constData());
        const QImage shown = f->window.grab().toImage();
        const qreal ratio = shown.devicePixelRatio();
        const QRect place(box->mapTo(&f->window, QPoint(0, 0)), box->size());
        auto at = [&](int x, int y) {
            return shown.pixelColor(static_cast<int>(std::floor(x * ratio)), static_cast<int>(std::floor(y * ratio)));
        };
        const QColor inside = at(place.center().x(), place.center().y());
        const QColor around = at(place.left() - 2, place.center().y());
        const struct {
            const char* side;
            QPoint point;
        } edges[] = {{"top", {place.center().x(), place.top()}},
                     {"bottom", {place.center().x(), place.bottom()}},
                     {"left", {place.left(), place.center().y()}},
                     {"right", {place.right(), place.center().y()}}};
        for (const auto& edge : edges) {
            const QColor seen = at(edge.point.x(), edge.point.y());
            QVERIFY2(seen != inside && seen != around,
                     qPrintable(QStringLiteral("%1: no border at its %2 edge (%3)").arg(name, edge.side, seen.name())));
        }
    }

    // The line under the menu bar runs at one height and in one colour under "File", "Help" and
    // the rest of the bar alike, with no pixel missing.
    void menuBarLineWhole() {
        QMenuBar* bar = f->window.menuBar();
        const QImage shown = bar->grab().toImage();
        const QColor background = bar->palette().window().color();
        // Each column's lowest pixel that is not the background, from the bar's bottom up.
        auto lowest = [&](int x) {
            for (int y = shown.height() - 1; y >= 0; --y) {
                if (shown.pixelColor(x, y) != background) {
                    return std::pair(y, shown.pixelColor(x, y));
                }
            }
            return std::pair(-1, background);
        };
        const auto line = lowest(shown.width() * 3 / 4);
        QVERIFY2(line.first >= shown.height() - 2,
                 qPrintable(QStringLiteral("line at row %1 of %2").arg(line.first).arg(shown.height())));
        for (int x = 0; x < shown.width(); ++x) {
            const auto seen = lowest(x);
            QVERIFY2(seen == line,
                     qPrintable(QStringLiteral("column %1: row %2 %3, the line is row %4 %5")
                                    .arg(x)
                                    .arg(seen.first)
                                    .arg(seen.second.name(), QString::number(line.first), line.second.name())));
        }
    }

    // What Qt tells an X11 window manager: the minimum, maximum and base sizes and the size
    // increment, each scaled to device pixels on its own (rounded), the increment one pixel when
    // none is set. The manager gives a size of base + n × increment between the minimum and the
    // maximum, so the window keeps its own size only when that size is such a step.
    void sizeHintsAreTheWindowsSize() {
        const qreal ratio = f->window.devicePixelRatioF();
        const QSize size = f->window.size() * ratio;
        QCOMPARE(f->window.minimumSize() * ratio, size);
        QCOMPARE(f->window.maximumSize() * ratio, size);
        const QSize increment = f->window.sizeIncrement().isEmpty() ? QSize(1, 1) : f->window.sizeIncrement();
        const QSize step = increment * ratio;
        const QSize fromBase = size - f->window.baseSize() * ratio;
        QVERIFY2(fromBase.width() >= 0 && fromBase.height() >= 0 && fromBase.width() % step.width() == 0 &&
                     fromBase.height() % step.height() == 0,
                 qPrintable(QStringLiteral("%1 × %2 device pixels is no step of %3 × %4 from a base of %5 × %6")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(step.width())
                                .arg(step.height())
                                .arg(size.width() - fromBase.width())
                                .arg(size.height() - fromBase.height())));
    }

private:
    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(ScaledLayoutCheck)
#include "scaled_layout_check.moc"
