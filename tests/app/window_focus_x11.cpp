// The window has the keyboard focus when it opens and gets it back when a dialog closes, with a
// real window manager deciding. Run through with_openbox.sh.
#include "app/frm_mirelith.h"
#include "modal_closer.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

using mirelith::testing::ModalCloser;

namespace {

xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// The first value of a window property of type WINDOW on the root window; 0 where it is unset.
xcb_window_t rootWindowProperty(const char* name) {
    xcb_connection_t* c = x11Connection();
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (atom == nullptr) {
        return 0;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::free(atom);
    xcb_window_t value = 0;
    if (reply != nullptr && xcb_get_property_value_length(reply) >= 4) {
        value = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return value;
}

// What the window manager calls the active window.
bool managerSaysActive(const QWidget& window) {
    return rootWindowProperty("_NET_ACTIVE_WINDOW") == static_cast<xcb_window_t>(window.winId());
}

} // namespace

class WindowFocusTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (x11Connection() == nullptr) {
            QSKIP("needs the xcb platform and a window manager (run through with_openbox.sh)");
        }
        // openbox starts beside the test; a window mapped before it runs would not be managed.
        QVERIFY2(QTest::qWaitFor([] { return rootWindowProperty("_NET_SUPPORTING_WM_CHECK") != 0; }, 20000),
                 "no window manager came up");
    }

    void windowHasFocusAtStart() {
        mirelith::app::FrmMirelith window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(managerSaysActive(window));
        QCOMPARE(QApplication::focusWidget(), window.findChild<QPlainTextEdit*>(QStringLiteral("txtPlaintext")));
    }

    void focusComesBackAfterDialog_data() {
        QTest::addColumn<QString>("control"); // a button to click, or else a menu item
        QTest::addColumn<QString>("dialogKind");
        QTest::addColumn<QString>("focusAfter"); // the control that had the focus before the dialog
        QTest::newRow("message box") << "Command1"
                                     << "QMessageBox"
                                     << "Command1";
        QTest::newRow("file dialog") << "mnuOpenPlaintext"
                                     << "QFileDialog"
                                     << "txtPlaintext";
    }
    void focusComesBackAfterDialog() {
        QFETCH(QString, control);
        QFETCH(QString, dialogKind);
        QFETCH(QString, focusAfter);
        mirelith::app::FrmMirelith window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        bool dialogWasActive = false;
        QString shownKind;
        ModalCloser closer([&](QWidget* modal) {
            shownKind = QString::fromLatin1(modal->metaObject()->className());
            // Closed only once the window manager has moved the focus to it, or the window would
            // never have lost it.
            dialogWasActive = QTest::qWaitForWindowActive(modal);
            qobject_cast<QDialog*>(modal)->reject();
        });
        if (auto* button = window.findChild<QPushButton*>(control)) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            window.findChild<QAction*>(control)->trigger();
        }

        QVERIFY(closer.acted());
        QCOMPARE(shownKind, dialogKind);
        QVERIFY(dialogWasActive);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(managerSaysActive(window));
        QVERIFY(QApplication::focusWidget() != nullptr);
        QCOMPARE(QApplication::focusWidget()->objectName(), focusAfter);
    }
};

QTEST_MAIN(WindowFocusTest)
#include "window_focus_x11.moc"
