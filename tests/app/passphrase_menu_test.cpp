// The Passphrase menu on the real window: where it sits, each refusal as a message box, both
// forms there and back, a wrong passphrase, Escape at each dialog, the window while the key is
// derived, and the passphrase gone from every widget and from memory afterwards.
#include "app/passphrase_dialog.h"
#include "app/passphrase_field.h"
#include "bmp/bmp_reader.h"
#include "bmp_builder.h"
#include "carrier_fixtures.h"
#include "modal_closer.h"
#include "secret_passphrase.h"
#include "temp_dir.h"
#include "window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <filesystem>
#include <memory>

using namespace mirelith;
using mirelith::testing::PassphraseSetup;
using mirelith::testing::TempDir;
using mirelith::testing::WindowFixture;
using Answer = mirelith::testing::ScriptedPassphrases::Answer;

namespace {

// Runs the two Passphrase commands on the application's window and compares messages, boxes, files
// and memory before and after. init() makes the folder and a 120 by 100 picture; each test then
// calls open() with the setup it needs. Most tests put scripted answers in f->passphrases, which a
// command uses up in order, while the others open the real dialogs and answer them through a
// ModalCloser. Either kind of answer must be ready before trigger(), because the command runs to
// its end inside that call.
constexpr const char* kHideItem = "mnuHideWithPassphrase";
constexpr const char* kRevealItem = "mnuRevealWithPassphrase";
// As a person writes: lower case, a line break, and letters outside ASCII.
const QString kTyped = QStringLiteral("caf\u00e9 at nine\n\u20ac 4, table \u00ff!");
// What the box must give for kTyped: Windows-1252 bytes, with U+20AC as 80 and U+00FF as FF, and
// the line feed turned into CR LF.
const std::string kTypedBytes = "caf\xe9 at nine\r\n\x80 4, table \xff!";

// Whether the picture box shows the picture in the file, as far as the box reaches.
bool showsFile(const WindowFixture& f, const char* box, const std::string& path) {
    // A missing or unreadable file counts as not shown, so the caller also learns whether the
    // picture was written.
    Result<Bitmap> file = loadBmpFile(path);
    if (!file) {
        return false;
    }
    // Brought to one pixel format first. Only the area common to box and file is compared, since
    // the box may be smaller than the picture.
    const QImage shown = f.shown(box).convertToFormat(QImage::Format_RGB32);
    const int width = std::min(shown.width(), file->width());
    const int height = std::min(shown.height(), file->height());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb seen = shown.pixel(x, y);
            if (makeRgb(qRed(seen), qGreen(seen), qBlue(seen)) != file->pixel(x, y)) {
                return false;
            }
        }
    }
    return true;
}

// A well-formed bitmap whose colour depth is the one thing to refuse. The index x stays below 50,
// well inside the palette of 256 entries.
void writeEightBit(const std::string& path) {
    testing::BmpFields fields;
    fields.width = 50;
    fields.height = 50;
    fields.bitsPerPixel = 8;
    fields.palette.assign(256, makeRgb(10, 20, 30));
    fields.pixels = testing::packRows(50, 50, 8, [](std::int32_t x, std::int32_t) { return x % 256; });
    testing::writeBytes(path, testing::buildBmp(fields));
}

// Every text a widget of the program shows or names.
QStringList widgetTexts() {
    QStringList texts;
    // Takes in widgets that are hidden or have no parent, so a dialog that was closed but not
    // destroyed is searched too.
    for (QWidget* widget : QApplication::allWidgets()) {
        texts << widget->windowTitle() << widget->accessibleName() << widget->accessibleDescription()
              << widget->toolTip();
        if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            // In a masked field the display text is only the mask characters, so the real text has
            // to be read as well.
            texts << line->text() << line->displayText();
        } else if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) {
            texts << box->toPlainText();
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            texts << label->text();
        }
    }
    return texts;
}

} // namespace

class PassphraseMenuTest : public QObject {
    Q_OBJECT
private slots:
    // The window is not made here, because the tests need different setups.
    void init() {
        scratch = std::make_unique<TempDir>();
        image = scratch->path("sea.bmp");
        cipher = scratch->path("seab.bmp");
        testing::writeBmp24(image, 120, 100, testing::noisyColours(120, 100, 5));
    }
    void cleanup() {
        // The window is destroyed before the folder its files lie in.
        f.reset();
        scratch.reset();
    }

    // After "&Help", on the same line; the designed two keep their places, and the bar its height.
    void thirdMenuAfterHelp() {
        open();
        const QList<QAction*> bar = f->window.menuBar()->actions();
        QCOMPARE(bar.size(), 3);
        // The second entry is compared by object name and not by menu, as Help is a plain item of
        // the bar.
        QCOMPARE(bar[0]->menu(), f->find<QMenu>("mnuFile"));
        QCOMPARE(bar[1]->objectName(), QStringLiteral("mnuHelp"));
        auto* menu = f->find<QMenu>("mnuPassphrase");
        QCOMPARE(bar[2]->menu(), menu);
        QCOMPARE(menu->title(), QStringLiteral("&Passphrase"));
        QStringList items;
        for (QAction* action : menu->actions()) {
            // Name and text are joined so that one comparison covers both, and the order of the
            // items too.
            items << action->objectName() + "=" + action->text();
        }
        QCOMPARE(items, QStringList({"mnuHideWithPassphrase=&Hide with Passphrase...",
                                     "mnuRevealWithPassphrase=&Reveal with Passphrase..."}));
        QMenuBar* menuBar = f->window.menuBar();
        // Equal tops mean that the third title did not wrap to a second row.
        QCOMPARE(menuBar->actionGeometry(bar[2]).top(), menuBar->actionGeometry(bar[0]).top());

        // A bar with just the two designed titles gives the height to expect, so no pixel count
        // that depends on style or font is written here.
        QMainWindow designed;
        designed.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Exit"));
        designed.menuBar()->addAction(QStringLiteral("&Help"));
        QCOMPARE(menuBar->height(), designed.menuBar()->sizeHint().height());
    }

    // Alt+P opens the menu, and the item's key runs it.
    void accessKeysReachTheCommands() {
        open();
        QTest::keyClick(&f->window, Qt::Key_P, Qt::AltModifier);
        auto* menu = f->find<QMenu>("mnuPassphrase");
        // The menu opens by way of the event loop, so the test waits for it instead of checking at
        // once.
        QTRY_VERIFY(menu->isVisible());
        QTest::keyClick(menu, Qt::Key_H);
        QTRY_COMPARE(f->dialogs.messages.size(), std::size_t{1});
        // No picture is open, so this refusal is the sign that the Hide command ran.
        QCOMPARE(f->dialogs.messages[0].text, std::string("Image File Not Selected"));
    }

    void refusalsAreMessageBoxes_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<MessageStyle>("style");
        QTest::newRow("no image") << "no image" << false << "Image File Not Selected"
                                  << "HIDE" << MessageStyle::Warning;
        QTest::newRow("no text") << "no text" << false << "Plaintext File Not Selected"
                                 << "HIDE" << MessageStyle::Warning;
        QTest::newRow("not 24-bit") << "eight-bit" << false << "BITMAP NOT 24 BIT"
                                    << "HIDE" << MessageStyle::Error;
        // The box gets 684 bytes, one more than the 683 that fit sealed. Neither form can take
        // them, so the command refuses before asking for a passphrase.
        QTest::newRow("too long either way")
            << "long" << false
            << "TEXT FILE TO LARGE - this picture conceals at most 201 bytes, and takes at most 683 bytes sealed"
            << "HIDE" << MessageStyle::Warning;
        // 230 bytes are over the 201 that can be concealed but under the 683 that fit sealed.
        // Whether they fit depends on the form chosen, so here the dialog comes first and the
        // refusal after it.
        QTest::newRow("too long concealed")
            << "concealed too long" << true << "TEXT FILE TO LARGE - this picture conceals at most 201 bytes"
            << "HIDE" << MessageStyle::Warning;
        QTest::newRow("reveal without a cipher image") << "reveal, no cipher" << false << "BITMAP NOT SELECTED"
                                                       << "REVEAL" << MessageStyle::Warning;
    }
    void refusalsAreMessageBoxes() {
        QFETCH(QString, setup);
        QFETCH(bool, asked);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(MessageStyle, style);
        open();
        if (setup == "eight-bit") {
            // Overwrites the picture from init() before it is opened below, under the same name.
            writeEightBit(image);
        }
        if (setup != "no image") {
            f->choose("OpenImageFile", image);
        }
        if (setup == "long") {
            f->plaintext()->setPlainText(QString(684, u'a'));
        } else if (setup == "concealed too long") {
            f->plaintext()->setPlainText(QString(230, u'a'));
            f->passphrases.answers = {Answer{"pass", PassphraseForm::Concealed}};
        } else if (setup != "no text") {
            // Gives the remaining rows some text, so that the lack of it is not what they are
            // refused for.
            QTest::keyClicks(f->plaintext(), QStringLiteral("hi"));
        }
        if (setup == "reveal, no cipher") {
            f->dialogs.answers = {""};
            f->trigger("mnuOpenCipherImage");
        }
        // Taken after the setup, so the comparison at the end covers the command alone.
        const QImage cipherBefore = f->shown("picCipher");
        f->trigger(setup.startsWith("reveal") ? kRevealItem : kHideItem);
        QCOMPARE(f->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(f->dialogs.messages[0].text), text);
        QCOMPARE(QString::fromStdString(f->dialogs.messages[0].title), title);
        QCOMPARE(f->dialogs.messages[0].style, style);
        // Shows on which side of the question the refusal came: before it, or after the form was
        // known.
        QCOMPARE(f->passphrases.asked.size(), asked ? std::size_t{1} : std::size_t{0});
        // A refused command must not leave a cipher picture behind, not even a partial one.
        QVERIFY(!std::filesystem::exists(cipher));
        QCOMPARE(f->shown("picCipher"), cipherBefore);
    }

    // The box's bytes as typed, there and back, either way; Reveal's own box and the paths stay.
    void eitherFormThereAndBack_data() {
        QTest::addColumn<PassphraseForm>("form");
        QTest::newRow("concealed") << PassphraseForm::Concealed;
        QTest::newRow("sealed in the ordinary format") << PassphraseForm::Sealed;
    }
    void eitherFormThereAndBack() {
        QFETCH(PassphraseForm, form);
        open();
        f->choose("OpenImageFile", image);
        f->plaintext()->setPlainText(kTyped);
        // Text in the box that belongs to the other Reveal, which this command must leave alone.
        QTest::keyClicks(f->ciphertext(), QStringLiteral("kept"));
        // Checked before hiding, to tell a fault in the box's conversion from one in the picture.
        QCOMPARE(f->plaintextBytes(), kTypedBytes);
        f->passphrases.answers = {Answer{"pass word", form}};
        f->trigger(kHideItem);
        QCOMPARE(f->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(f->dialogs.messages[0].text, "HIDE COMPLETE - " + cipher);
        QCOMPARE(f->dialogs.messages[0].title, std::string("HIDE"));
        QCOMPARE(f->dialogs.messages[0].style, MessageStyle::Information);
        QVERIFY(showsFile(*f, "picCipher", cipher));
        QVERIFY(showsFile(*f, "picPlaintext", image));

        // Emptied so that the text found after Reveal can have come only from the picture.
        f->plaintext()->clear();
        // No form is given: Reveal has to find out by itself which one the picture holds.
        f->passphrases.answers = {Answer{"pass word"}};
        f->trigger(kRevealItem);
        // Still the one message from Hide, as a successful Reveal shows no box.
        QCOMPARE(f->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(f->plaintextBytes(), kTypedBytes);
        // The payload is in capitals while the box keeps the text as typed. Only a to z are
        // raised: byte E9 stays E9 and does not become C9.
        QCOMPARE(f->state().strPayload, std::string("CAF\xe9 AT NINE\r\n\x80 4, TABLE \xff!"));
        QCOMPARE(f->ciphertextBytes(), std::string("kept"));
        QCOMPARE(f->state().strImagePath, image);
        QCOMPARE(f->state().strCipherPath, cipher);
        QCOMPARE(f->passphrases.asked, std::vector<std::string>({"hide", "reveal"}));
    }

    // Borrows the two rows of the test above, so a form added there is tried here too.
    void wrongPassphraseIsOneMessage_data() { eitherFormThereAndBack_data(); }
    void wrongPassphraseIsOneMessage() {
        QFETCH(PassphraseForm, form);
        open();
        f->choose("OpenImageFile", image);
        QTest::keyClicks(f->plaintext(), QStringLiteral("secret"));
        // Used in order: Hide takes the first answer and Reveal the second.
        f->passphrases.answers = {Answer{"right", form}, Answer{"wrong"}};
        f->trigger(kHideItem);
        // Makes the box differ from the hidden message, so the last check fails if Reveal writes
        // anything to it.
        QTest::keyClicks(f->plaintext(), QStringLiteral(" and kept"));
        f->trigger(kRevealItem);
        QCOMPARE(f->dialogs.messages.size(), std::size_t{2});
        // Any 24-bit picture may conceal a message, so for that form the text can say only that
        // nothing opened. A sealed message is recognised as one, and its text names the two
        // possible causes.
        QCOMPARE(f->dialogs.messages[1].text, form == PassphraseForm::Concealed
                                                  ? std::string("no concealed message opens with this passphrase")
                                                  : std::string("wrong passphrase, or the message was changed"));
        QCOMPARE(f->dialogs.messages[1].title, std::string("REVEAL"));
        QCOMPARE(f->plaintextBytes(), std::string("secret and kept"));
    }

    // Escape at either dialog: nothing asked after it, nothing written, every box as it was.
    void escapeAtEachDialogChangesNothing_data() {
        QTest::addColumn<bool>("hide");
        QTest::newRow("Hide with Passphrase") << true;
        QTest::newRow("Reveal with Passphrase") << false;
    }
    void escapeAtEachDialogChangesNothing() {
        QFETCH(bool, hide);
        // The value true asks for the real dialogs, which the ModalCloser below needs.
        open(PassphraseSetup{true});
        f->choose("OpenImageFile", image);
        if (!hide) {
            // Any 24-bit picture may conceal a message, so the dialog is asked.
            std::filesystem::copy_file(image, cipher);
        }
        QTest::keyClicks(f->plaintext(), QStringLiteral("box text"));
        const QImage cipherBefore = f->shown("picCipher");
        // Listed after the copy above, so any file the command adds or removes shows up as a
        // difference.
        const std::vector<std::string> filesBefore = scratch->entries();
        const std::size_t messagesBefore = f->dialogs.messages.size();
        QString title;
        testing::ModalCloser closer([&](QWidget* modal) {
            // Kept for a check after the command: a failed QCOMPARE in here would leave only the
            // lambda, with the dialog still open.
            title = modal->windowTitle();
            QWidget* field = modal->findChild<app::PassphraseField*>(QStringLiteral("txtPassphrase"));
            QTest::keyClicks(field, QStringLiteral("typed"));
            QTest::keyClick(field, Qt::Key_Escape);
        });
        f->trigger(hide ? kHideItem : kRevealItem);
        QVERIFY(closer.acted());
        QCOMPARE(title, hide ? QStringLiteral("Hide with Passphrase") : QStringLiteral("Reveal with Passphrase"));
        QCOMPARE(f->dialogs.messages.size(), messagesBefore);
        QCOMPARE(scratch->entries(), filesBefore);
        QCOMPARE(f->plaintextBytes(), std::string("box text"));
        QCOMPARE(f->shown("picCipher"), cipherBefore);
        // The wait cursor must not stay behind when the command ends early.
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // Through the real dialogs: after each command no widget, no clipboard and no memory but the
    // locked kind holds the passphrase.
    void passphraseGoneAfterEachCommand() {
        open(PassphraseSetup{true});
        f->choose("OpenImageFile", image);
        QTest::keyClicks(f->plaintext(), QStringLiteral("the message"));
        const QString clipboardBefore = QApplication::clipboard()->text();
        // The order matters, as Hide writes the picture that Reveal then opens. Both run in one
        // window, so traces left by the first would still be there for the second.
        for (const char* item : {kHideItem, kRevealItem}) {
            bool typedThere = false;
            testing::ModalCloser closer([&](QWidget* modal) {
                const QList<app::PassphraseField*> fields = modal->findChildren<app::PassphraseField*>();
                for (app::PassphraseField* field : fields) {
                    testing::typeSecret(field);
                }
                // Scanned while the dialog is open, to prove that the text can be found at all.
                // Otherwise the scans after the command would mean little.
                typedThere = testing::writableMemoryHolds(testing::secretUtf16());
                QTest::keyClick(fields.back(), Qt::Key_Return);
            });
            f->trigger(item);
            QVERIFY(closer.acted());
            QVERIFY2(typedThere, item);
            // The dialog must be destroyed and not just hidden, or its fields would live as long
            // as the window.
            QVERIFY(f->window.findChildren<app::PassphraseDialog*>().isEmpty());
            for (const QString& text : widgetTexts()) {
                QVERIFY2(!testing::holdsSecret(text), item);
            }
            QCOMPARE(QApplication::clipboard()->text(), clipboardBefore);
            QVERIFY2(!testing::secretLeftInMemory(), item);
            // Once the command has ended, its own UTF-8 copy must be gone too, not only the text
            // of the fields.
            QVERIFY2(!testing::writableMemoryHolds(testing::secretUtf8()), item);
        }
        // One message for the two commands, the one from Hide.
        QCOMPARE(f->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(f->dialogs.messages[0].text, "HIDE COMPLETE - " + cipher);
        QCOMPARE(f->plaintextBytes(), std::string("the message"));
    }

    // While the key is derived (at its real cost) the wait cursor is up, the window handles
    // events, and every other command is turned away as during Hide.
    void whileTheKeyIsDerived_data() {
        QTest::addColumn<QString>("action");
        // Both passphrase commands are in the list too, so a command started inside itself is
        // covered.
        for (const char* action : {"Command1", "btnReveal", "btnEncrypt", "mnuOpenPlaintext", "OpenImageFile",
                                   "mnuOpenCipherImage", kHideItem, kRevealItem}) {
            QTest::newRow(action) << action;
        }
    }
    void whileTheKeyIsDerived() {
        QFETCH(QString, action);
        // Scripted answers, but the real key limits: the derivation has to last long enough for
        // the window to handle events meanwhile.
        open(PassphraseSetup{false, seal::kDefaultLimits});
        f->choose("OpenImageFile", image);
        QTest::keyClicks(f->plaintext(), QStringLiteral("hi"));
        QTest::keyClicks(f->key(), QStringLiteral("zebra"));
        f->passphrases.answers = {Answer{"pass"}};
        // An event already waiting, so the window handles one before the work can have ended.
        f->passphrases.onAsk = [&] {
            QMetaObject::invokeMethod(
                &f->window, [] {}, Qt::QueuedConnection);
        };
        bool acted = false;
        Qt::CursorShape cursor = Qt::ArrowCursor;
        // An answer ready for a file dialog that must not open. If an open command got through, it
        // would take this file and the count of choices below would be 2.
        f->dialogs.answers = {scratch->path("other.bmp")};
        f->window.eventPump().setHook([&] {
            if (!acted) {
                // Set before the action is tried, because the action may handle events itself and
                // so come back into this hook.
                acted = true;
                cursor = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
                // Menu items are triggered and the rest are clicked. OpenImageFile is a menu item
                // whose name lacks the usual prefix.
                if (action.startsWith("mnu") || action == "OpenImageFile") {
                    f->trigger(action.toLatin1().constData());
                } else {
                    f->click(action.toLatin1().constData());
                }
            }
        });
        f->trigger(kHideItem);
        QVERIFY(acted);
        QCOMPARE(cursor, Qt::WaitCursor);
        QCOMPARE(f->dialogs.choices.size(), std::size_t{1}); // the first Open Image File only
        // A second passphrase command that was let in would add another entry here.
        QCOMPARE(f->passphrases.asked, std::vector<std::string>{"hide"});
        QCOMPARE(f->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(f->dialogs.messages[0].text, "HIDE COMPLETE - " + cipher);
        // The boxes and the paths are as they were, so the command that was turned away had no
        // effect.
        QCOMPARE(f->keyBytes(), std::string("zebra"));
        QCOMPARE(f->ciphertextBytes(), std::string());
        QCOMPARE(f->state().strImagePath, image);
        QCOMPARE(f->state().strCipherPath, cipher);
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

private:
    // The default setup gives scripted answers. A new window replaces any earlier one.
    void open(const PassphraseSetup& setup = {}) { f = std::make_unique<WindowFixture>(setup); }

    std::unique_ptr<TempDir> scratch;
    std::unique_ptr<WindowFixture> f;
    std::string image;
    std::string cipher;
};

QTEST_MAIN(PassphraseMenuTest)
#include "passphrase_menu_test.moc"
