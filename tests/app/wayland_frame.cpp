// Under a Wayland compositor the title bar is Qt's own, with minimize and maximize buttons the
// window cannot take off: their requests are undone, and the window stays on the screen. The
// screenshots are kept in MIRELITH_SCREENSHOT_DIR. Run through with_weston.sh.
#include "app/frm_mirelith.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace {

// What weston shows, through its screenshooter; saved as NAME.png in MIRELITH_SCREENSHOT_DIR.
QImage screenshot(const QString& name) {
    QTemporaryDir dir;
    QProcess shooter;
    shooter.setWorkingDirectory(dir.path());
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    if (!shooter.waitForFinished(20000) || shooter.exitCode() != 0) {
        return {};
    }
    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
    if (files.isEmpty()) {
        return {};
    }
    QImage image(QDir(dir.path()).filePath(files.constFirst()));
    const QString keep = qEnvironmentVariable("MIRELITH_SCREENSHOT_DIR");
    if (!keep.isEmpty() && QDir().mkpath(keep)) {
        image.save(QDir(keep).filePath(name + QStringLiteral(".png")));
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

qsizetype pixelsOf(const QImage& image, QRgb colour) {
    qsizetype count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            count += qRgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x])) == colour ? 1 : 0;
        }
    }
    return count;
}

// The window's background takes most of it, and nothing else on weston's desktop has that colour:
// the screen shows the window when it has at least as many pixels of it as the window draws.
bool onScreen(QWidget& window, const QString& name) {
    const QImage own = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = window.palette().color(QPalette::Window).rgb();
    return pixelsOf(screenshot(name), background) >= pixelsOf(own, background);
}

} // namespace

class WaylandFrameTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
            QSKIP("needs the wayland platform (run through with_weston.sh)");
        }
    }

    void windowIsShown() {
        mirelith::app::FrmMirelith window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(onScreen(window, QStringLiteral("wayland")), 10000);
    }

    // What each button of Qt's title bar asks for.
    void buttonIsUndone_data() {
        QTest::addColumn<Qt::WindowStates>("asked");
        QTest::newRow("minimize") << Qt::WindowStates(Qt::WindowMinimized);
        QTest::newRow("maximize") << Qt::WindowStates(Qt::WindowMaximized);
    }
    void buttonIsUndone() {
        QFETCH(Qt::WindowStates, asked);
        mirelith::app::FrmMirelith window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(onScreen(window, QStringLiteral("wayland-before-%1").arg(QTest::currentDataTag())),
                                 10000);

        window.windowHandle()->setWindowStates(asked);
        // Time for weston to act on the request: a minimised window leaves the screen, and no
        // later request brings it back.
        QTest::qWait(1000);
        QTRY_COMPARE_WITH_TIMEOUT(window.windowHandle()->windowStates(), Qt::WindowStates(Qt::WindowNoState), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(onScreen(window, QStringLiteral("wayland-after-%1").arg(QTest::currentDataTag())),
                                 10000);
        QCOMPARE(window.windowHandle()->windowStates(), Qt::WindowStates(Qt::WindowNoState));
    }
};

QTEST_MAIN(WaylandFrameTest)
#include "wayland_frame.moc"
