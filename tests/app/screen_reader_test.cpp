#include "app/activation_keeper.h"
#include "carrier_fixtures.h"
#include "temp_dir.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace mirelith;
using mirelith::testing::TempDir;
using mirelith::testing::WindowFixture;

namespace {

QAccessibleInterface* spoken(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

// What Qt does with an activation it drops: it keeps no active window.
void dropActivation() {
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(nullptr);
    QT_WARNING_POP
}

QString nameOf(QWidget* widget) {
    return spoken(widget)->text(QAccessible::Name);
}

} // namespace

class ScreenReaderTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        scratch = std::make_unique<TempDir>();
        f = std::make_unique<WindowFixture>();
        f->window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f->window));
    }
    void cleanup() {
        f.reset();
        scratch.reset();
    }

    // Each box says its frame's caption and what it shows: the file's name and the picture's size
    // as loaded, kept when a load fails, as the box keeps its picture.
    void pictureBoxesTellWhatTheyShow() {
        QWidget* plain = f->picture("picPlaintext");
        QWidget* cipher = f->picture("picCipher");
        for (QWidget* box : {plain, cipher}) {
            QCOMPARE(spoken(box)->role(), QAccessible::Graphic);
            QVERIFY(spoken(box)->state().focusable);
        }
        QCOMPARE(nameOf(plain), QStringLiteral("Plaintext Image: empty"));
        QCOMPARE(nameOf(cipher), QStringLiteral("Cipher Image: empty"));

        const std::string image = scratch->path("sea.bmp");
        testing::writeBmp24(image, 6, 4, testing::noisyColours(6, 4, 1));
        f->choose("OpenImageFile", image);
        QCOMPARE(nameOf(plain), QStringLiteral("Plaintext Image: sea.bmp, 6 \u00d7 4"));
        // The derived cipher path is not loaded until Hide writes it.
        QCOMPARE(nameOf(cipher), QStringLiteral("Cipher Image: empty"));

        f->choose("OpenImageFile", scratch->path("missing.bmp"));
        QCOMPARE(f->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(nameOf(plain), QStringLiteral("Plaintext Image: sea.bmp, 6 \u00d7 4"));

        f->dialogs.messages.clear();
        f->choose("OpenImageFile", image);
        QTest::keyClicks(f->plaintext(), QStringLiteral("HI"));
        f->click("Command1");
        QCOMPARE(f->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(nameOf(cipher), QStringLiteral("Cipher Image: seab.bmp, 6 \u00d7 4"));

        const std::string other = scratch->path("other ü.bmp");
        testing::writeBmp24(other, 5, 2, testing::noisyColours(5, 2, 2));
        f->choose("mnuOpenCipherImage", other);
        QCOMPARE(nameOf(cipher), QStringLiteral("Cipher Image: other ü.bmp, 5 \u00d7 2"));
        QCOMPARE(nameOf(plain), QStringLiteral("Plaintext Image: sea.bmp, 6 \u00d7 4"));
    }

    void focusedPictureBoxIsSaidFocused() {
        QWidget* box = f->picture("picCipher");
        QVERIFY(!spoken(box)->state().focused);
        box->setFocus(Qt::TabFocusReason);
        QVERIFY(spoken(box)->state().focused);
    }

    // An activation the window system gave while a popup was open, which Qt dropped, is made once
    // no popup is open; not while one is. (How a dialog's completer brings it about is shown on a
    // real X server by accessibility.py: the offscreen platform moves its focus on its own.)
    void droppedActivationIsMadeOnceNoPopupIsOpen() {
        QCOMPARE(QGuiApplication::focusWindow(), f->window.windowHandle());
        {
            QMenu popup(&f->window);
            popup.addAction(QStringLiteral("item"));
            popup.popup(f->window.mapToGlobal(QPoint(10, 10)));
            QVERIFY(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == &popup; }));
            dropActivation();
            app::ActivationKeeper::catchUp();
            QVERIFY(QApplication::activeWindow() == nullptr);
        }
        // The window system gives the window the focus again; Qt is not to make it active.
        f->window.windowHandle()->requestActivate();
        QVERIFY(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == f->window.windowHandle(); }));
        dropActivation();
        app::ActivationKeeper::catchUp();
        QCOMPARE(QApplication::activeWindow(), &f->window);
        QCOMPARE(QApplication::focusWidget(), f->plaintext());
    }

    // The same through the keeper's own watch: the window system gives the window the focus while a
    // popup is open, and the window is active once the popup has gone.
    void droppedActivationIsMadeWhenThePopupCloses() {
        auto* popup = new QMenu(&f->window);
        popup->addAction(QStringLiteral("item"));
        popup->popup(f->window.mapToGlobal(QPoint(10, 10)));
        // The offscreen platform gives a popup the focus window; the window takes it back below.
        QVERIFY(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == popup->windowHandle(); }));
        dropActivation();
        f->window.windowHandle()->requestActivate();
        QVERIFY(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == f->window.windowHandle(); }));
        QVERIFY(QApplication::activeWindow() == nullptr);
        popup->close();
        QTRY_COMPARE(QApplication::activeWindow(), &f->window);
        QCOMPARE(QApplication::focusWidget(), f->plaintext());
        delete popup;
    }

private:
    std::unique_ptr<TempDir> scratch;
    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(ScreenReaderTest)
#include "screen_reader_test.moc"
