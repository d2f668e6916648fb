/*
 * Checks the main window as it stands straight after it is built: its empty state, layout, fonts,
 * tab order, menus and window flags. Qt Test runs init and cleanup round each test and each data
 * row, so a test finds a new window that no earlier one has touched. Controls are looked up by
 * object name through the fixture, which also gives the command state and the dialog lists. Tests
 * that read or move the focus must first make the window active and wait for that.
 */
#include "window_fixture.h"

#include <QApplication>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace mirelith;
using mirelith::testing::WindowFixture;

namespace {

// Every pixel of the image is the colour.
bool allPixels(const QImage& image, QColor colour) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // rgb() leaves out the alpha, so only red, green and blue have to match.
            if (image.pixelColor(x, y).rgb() != colour.rgb()) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void init() { f = std::make_unique<WindowFixture>(); }
    void cleanup() { f.reset(); }

    void captionCarriesVersion() { QCOMPARE(f->window.windowTitle(), QStringLiteral("Mirelith Ver. 1.2")); }

    void startsEmpty() {
        const CommandState& state = f->state();
        QCOMPARE(state.strImagePath, std::string());
        QCOMPARE(state.strCipherPath, std::string());
        QCOMPARE(state.strPayload, std::string());
        QCOMPARE(state.strKeyAlphabet, std::string());
        QVERIFY(std::all_of(state.intBits.begin(), state.intBits.end(), [](std::int16_t b) { return b == 0; }));
        QVERIFY(!state.commandRunning);
        QVERIFY(f->key()->text().isEmpty());
        QVERIFY(f->plaintext()->toPlainText().isEmpty());
        QVERIFY(f->ciphertext()->toPlainText().isEmpty());
        // The window-background colour of text areas, not the grey of the frames around them.
        const QColor background = f->window.palette().color(QPalette::Base);
        // If the two colours were the same, the pixel checks below could not tell a box in the
        // text background from one in the frame's grey.
        QVERIFY(background != f->window.palette().color(QPalette::Window));
        QVERIFY(allPixels(f->shown("picPlaintext"), background));
        QVERIFY(allPixels(f->shown("picCipher"), background));
        QVERIFY(f->dialogs.messages.empty());
        QVERIFY(f->dialogs.choices.empty());
    }

    void focusStartsInPlaintext() {
        // Qt reports no focus widget while none of the program's windows is active, so the window
        // is activated and waited for before the focus is read.
        f->window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f->window));
        QCOMPARE(QApplication::focusWidget(), f->plaintext());
    }

    void clientAreaIsFixedBelowMenuBar() {
        QWidget* client = f->window.centralWidget();
        // The bar's height depends on the style and font, so it is measured; only the client area
        // below it has fixed numbers. With a bar 22 high the window would have to be 664 high.
        const int menuHeight = f->window.menuBar()->height();
        QVERIFY(menuHeight > 0);
        QCOMPARE(client->size(), QSize(973, 642));
        // bottom() is the last row inside the rectangle, not the one after it: a bar 22 high at
        // the top ends at row 21, and the client area starts at 22.
        QCOMPARE(client->geometry().top(), f->window.menuBar()->geometry().bottom() + 1);
        QCOMPARE(f->window.size(), QSize(973, 642 + menuHeight));
        QCOMPARE(f->window.minimumSize(), f->window.maximumSize());
    }

    void windowHasCloseBoxOnly() {
        const Qt::WindowFlags flags = f->window.windowFlags();
        QCOMPARE(f->window.windowType(), Qt::Window);
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    }

    // Each geometry is relative to the parent named in the inside column: txtKey at (16, 24) in
    // Frame5, which sits at (8, 16), lies at (24, 40) in the client area. An empty caption stands
    // where the control has no title or button text to compare.
    void controlsSitWhereDesigned_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("inside");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Frame5") << "Frame5"
                                << "client" << QRect(8, 16, 953, 57) << "Key";
        QTest::newRow("txtKey") << "txtKey"
                                << "Frame5" << QRect(16, 24, 513, 25) << "";
        QTest::newRow("btnEncrypt") << "btnEncrypt"
                                    << "Frame5" << QRect(552, 16, 185, 33) << "Encrypt";
        QTest::newRow("btnDecrypt") << "btnDecrypt"
                                    << "Frame5" << QRect(752, 16, 185, 33) << "Decrypt";
        QTest::newRow("Frame1") << "Frame1"
                                << "client" << QRect(8, 88, 425, 249) << "Plaintext Message";
        QTest::newRow("txtPlaintext") << "txtPlaintext"
                                      << "Frame1" << QRect(16, 24, 393, 209) << "";
        QTest::newRow("Frame2") << "Frame2"
                                << "client" << QRect(8, 384, 425, 249) << "Ciphertext Message";
        QTest::newRow("txtCiphertext") << "txtCiphertext"
                                       << "Frame2" << QRect(16, 24, 393, 209) << "";
        QTest::newRow("Frame3") << "Frame3"
                                << "client" << QRect(536, 88, 425, 249) << "Plaintext Image";
        QTest::newRow("picPlaintext") << "picPlaintext"
                                      << "Frame3" << QRect(16, 24, 393, 209) << "";
        QTest::newRow("Frame4") << "Frame4"
                                << "client" << QRect(536, 384, 425, 249) << "Cipher Image";
        QTest::newRow("picCipher") << "picCipher"
                                   << "Frame4" << QRect(8, 24, 393, 209) << "";
        QTest::newRow("Command1") << "Command1"
                                  << "client" << QRect(440, 456, 89, 33) << "Hide ==>";
        QTest::newRow("btnReveal") << "btnReveal"
                                   << "client" << QRect(440, 528, 89, 33) << "<== Reveal";
    }
    void controlsSitWhereDesigned() {
        QFETCH(QString, name);
        QFETCH(QString, inside);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        auto* control = f->find<QWidget>(name.toLatin1().constData());
        // The parent is checked before the geometry because the same numbers in another parent
        // would be another place in the window.
        QCOMPARE(control->parentWidget()->objectName(), inside);
        QCOMPARE(control->geometry(), geometry);
        QVERIFY(control->isVisible());
        // Other kinds of control fail both casts, so their caption column is not compared.
        if (auto* frame = qobject_cast<QGroupBox*>(control)) {
            QCOMPARE(frame->title(), caption);
        } else if (auto* button = qobject_cast<QPushButton*>(control)) {
            QCOMPARE(button->text(), caption);
        }
    }

    void fontsAsDesigned_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("points"); // 0: the toolkit's own font
        QTest::addColumn<bool>("bold");
        for (const char* frame : {"Frame1", "Frame2", "Frame3", "Frame4", "Frame5"}) {
            QTest::newRow(frame) << frame << 9.75 << true;
        }
        QTest::newRow("txtKey") << "txtKey" << 9.75 << false;
        for (const char* button : {"btnEncrypt", "btnDecrypt", "Command1", "btnReveal"}) {
            QTest::newRow(button) << button << 8.25 << true;
        }
        QTest::newRow("txtPlaintext") << "txtPlaintext" << 0.0 << false;
        QTest::newRow("txtCiphertext") << "txtCiphertext" << 0.0 << false;
    }
    void fontsAsDesigned() {
        QFETCH(QString, name);
        QFETCH(double, points);
        QFETCH(bool, bold);
        // font() gives the font after inheritance from the parent, so a text box that took over
        // its frame's bold is caught by the next check.
        const QFont font = f->find<QWidget>(name.toLatin1().constData())->font();
        QCOMPARE(font.bold(), bold);
        if (points == 0) {
            // Not the bold frame font it sits in.
            QCOMPARE(font.family(), QApplication::font().family());
            QCOMPARE(font.pointSizeF(), QApplication::font().pointSizeF());
            return;
        }
        // family() returns the name asked for, not the font found, so this holds on systems
        // without that family.
        QCOMPARE(font.family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(font.pointSizeF(), points);
        // Where the designed family is missing, the system's sans serif stands in.
        QCOMPARE(font.styleHint(), QFont::SansSerif);
    }

    void tabVisitsControlsInDesignedOrder() {
        f->window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f->window));
        // The order starts after txtPlaintext, which has the focus at first, so nine Tabs go once
        // round and end where they began.
        const QStringList expected = {"txtCiphertext", "picPlaintext", "Command1",   "btnReveal",   "txtKey",
                                      "picCipher",     "btnDecrypt",   "btnEncrypt", "txtPlaintext"};
        QStringList visited;
        for (int i = 0; i < expected.size(); ++i) {
            // The focus widget is asked for anew at each step, as each Tab has to go to the
            // control that the one before it reached.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, expected);
        // Tab moves on rather than going into the text.
        QVERIFY(f->plaintext()->toPlainText().isEmpty());
        // And Shift+Tab goes back the same way.
        QStringList back;
        // prepend turns the backward visits into forward order. From txtPlaintext the first
        // Shift+Tab reaches btnEncrypt and the ninth reaches txtPlaintext again, so the list
        // begins with txtPlaintext and ends with btnEncrypt: the expected order with its last name
        // moved to the front.
        for (int i = 0; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            back.prepend(QApplication::focusWidget()->objectName());
        }
        QCOMPARE(back, QStringList(expected.mid(expected.size() - 1) + expected.mid(0, expected.size() - 1)));
    }

    // A picture box takes the focus, but a key typed in it changes nothing and goes nowhere else.
    void pictureBoxesTakeNoKeys() {
        f->window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f->window));
        for (const char* name : {"picPlaintext", "picCipher"}) {
            QWidget* box = f->picture(name);
            box->setFocus(Qt::TabFocusReason);
            QCOMPARE(QApplication::focusWidget(), box);
            QTest::keyClicks(box, QStringLiteral("ab c"));
            QTest::keyClick(box, Qt::Key_Return);
            QTest::keyClick(box, Qt::Key_Delete);
            QCOMPARE(QApplication::focusWidget(), box);
        }
        // Typing into the plaintext box would fill the payload as well, so these checks together
        // show that no key was passed on from a picture box.
        QVERIFY(f->plaintext()->toPlainText().isEmpty());
        QVERIFY(f->ciphertext()->toPlainText().isEmpty());
        QVERIFY(f->key()->text().isEmpty());
        QVERIFY(f->dialogs.messages.empty());
        QVERIFY(f->state().strPayload.empty());
    }

    void menusAsDesigned() {
        auto* file = f->find<QMenu>("mnuFile");
        QCOMPARE(file->title(), QStringLiteral("&File"));
        QStringList items;
        for (QAction* action : file->actions()) {
            // One string for each entry lets a single comparison cover name, text and order; a
            // separator is written as a dash.
            items << action->objectName() + "=" + (action->isSeparator() ? "-" : action->text());
        }
        QCOMPARE(items, QStringList({"mnuOpenPlaintext=&Open Plaintext File", "OpenImageFile=Open Image File",
                                     "mnuOpenCipherImage=Open Cipher Image", "mnuSep=-", "mnuExit=&Exit"}));
        // The designed two first; the Passphrase menu follows them (passphrase_menu_test).
        const QList<QAction*> bar = f->window.menuBar()->actions();
        QCOMPARE(bar.size(), 3);
        QCOMPARE(bar[0]->menu(), file);
        QCOMPARE(bar[1]->objectName(), QStringLiteral("mnuHelp"));
        QCOMPARE(bar[1]->text(), QStringLiteral("&Help"));
        QVERIFY(bar[1]->menu() == nullptr);
    }

    void helpDoesNothing() {
        // Text is typed first so that Help has something it could lose. The box keeps the small
        // letters while the payload holds them as capitals.
        QTest::keyClicks(f->plaintext(), QStringLiteral("kept"));
        f->trigger("mnuHelp");
        QVERIFY(f->window.isVisible());
        QCOMPARE(f->state().strPayload, std::string("KEPT"));
        QCOMPARE(f->plaintextBytes(), std::string("kept"));
        QVERIFY(f->dialogs.messages.empty());
        QVERIFY(f->dialogs.choices.empty());
    }

    void fileDialogComponentIsNeverShown() {
        // It is searched for as a plain QObject, since a search for widgets would not find it; an
        // object that is no widget has nothing to show on the screen.
        QObject* component = f->window.findChild<QObject*>(QStringLiteral("CommonDialog1"));
        QVERIFY(component != nullptr);
        QVERIFY(!component->isWidgetType());
    }

private:
    // Null outside a running test: init fills it and cleanup empties it.
    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
