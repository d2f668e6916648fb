// The window's Passphrase menu and mirelith-cli read each other's pictures, byte for byte, in all
// four directions: at the real key cost, through the real dialog, with a passphrase outside ASCII
// (UTF-8 in both) and a message of Windows-1252 bytes over 127 with a CR LF.
#include "app/passphrase_field.h"
#include "app/text_box.h"
#include "carrier_fixtures.h"
#include "child_process.h"
#include "modal_closer.h"
#include "temp_dir.h"
#include "window_fixture.h"

#include <QRadioButton>
#include <QTest>

#include <fstream>
#include <memory>

using namespace mirelith;
using mirelith::testing::TempDir;
using mirelith::testing::WindowFixture;

namespace {

// Passes one message between the window and the command line program through a picture on disk, in
// both directions and both forms. init() builds a fresh folder, picture, note, passphrase file and
// window for every row. One side then writes seab.bmp and the other reads it, and the bytes that
// come out must equal kMessage. The window's modal dialog is answered by answerDialog(), which has
// to be called before the menu item is triggered.
const QString kPassphrase = QStringLiteral("p\u00e4ssw\u00f6rd \u03a9 7");
// The same text as kPassphrase, spelled out in UTF-8: U+00E4 is C3 A4, U+00F6 is C3 B6 and U+03A9
// is CE A9. Change both together.
const std::string kPassphraseUtf8 = "p\xc3\xa4ssw\xc3\xb6rd \xce\xa9 7";
// The literal is split because a hex escape takes every hex digit after it: \xf8 followed directly
// by d would be read as \xf8d.
const std::string kMessage = "Caf\xe9 \x80 5, sm\xf8rrebr\xf8"
                             "d\r\nna\xefve \xff\xa9 end";

} // namespace

class PassphraseCliTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        scratch = std::make_unique<TempDir>();
        image = scratch->path("sea.bmp");
        cipher = scratch->path("seab.bmp");
        note = scratch->path("note.txt");
        passFile = scratch->path("pass.txt");
        testing::writeBmp24(image, 160, 120, testing::noisyColours(160, 120, 8));
        // Binary mode keeps the CR LF as written, and the temporary stream closes the file at the
        // end of the statement.
        std::ofstream(note, std::ios::binary) << kMessage;
        // The file ends in a line feed that is not typed in the window, so the two agree only if
        // the reader drops it.
        std::ofstream(passFile, std::ios::binary) << kPassphraseUtf8 << "\n";
        f = std::make_unique<WindowFixture>(testing::PassphraseSetup{true, seal::kDefaultLimits});
    }
    void cleanup() {
        // The window goes before the folder that holds its files.
        f.reset();
        scratch.reset();
    }

    void windowToCli_data() {
        QTest::addColumn<bool>("sealed");
        QTest::addColumn<QString>("command");
        QTest::newRow("window conceals, mirelith-cli uncover") << false << "uncover";
        QTest::newRow("window seals, mirelith-cli reveal --passphrase-file") << true << "reveal";
    }
    void windowToCli() {
        QFETCH(bool, sealed);
        QFETCH(QString, command);
        f->choose("OpenImageFile", image);
        app::TextBox(f->plaintext()).setText(kMessage);
        // Shows that the box holds all the bytes before hiding, so a later mismatch comes from the
        // picture's path.
        QCOMPARE(f->plaintextBytes(), kMessage);
        answerDialog(sealed);
        f->trigger("mnuHideWithPassphrase");
        QCOMPARE(f->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(f->dialogs.messages[0].text, "HIDE COMPLETE - " + cipher);

        const testing::ChildResult cli =
            testing::runProgram(MIRELITH_CLI, {command.toStdString(), cipher, "--passphrase-file", passFile});
        QCOMPARE(cli.exitCode, 0);
        QCOMPARE(cli.err, std::string());
        QCOMPARE(cli.out, kMessage);
    }

    void cliToWindow_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("mirelith-cli conceal, window reveals") << "conceal";
        QTest::newRow("mirelith-cli hide --passphrase-file, window reveals") << "hide";
    }
    void cliToWindow() {
        QFETCH(QString, command);
        const testing::ChildResult cli =
            testing::runProgram(MIRELITH_CLI, {command.toStdString(), image, note, "--passphrase-file", passFile});
        QCOMPARE(cli.exitCode, 0);
        QCOMPARE(cli.err, std::string());

        f->choose("mnuOpenCipherImage", cipher);
        // Text that Reveal must replace, so the last comparison cannot pass on an untouched box.
        QTest::keyClicks(f->plaintext(), QStringLiteral("replaced"));
        // The reveal dialog has no optSealed button, and asking for it here would call click() on
        // a null pointer.
        answerDialog(false);
        f->trigger("mnuRevealWithPassphrase");
        QVERIFY(f->dialogs.messages.empty());
        QCOMPARE(f->plaintextBytes(), kMessage);
    }

private:
    // Types the passphrase into each field of the next dialog, picks the form, and presses Enter.
    void answerDialog(bool sealed) {
        // Kept in a member because the dialog opens after this function has returned. For the same
        // reason the lambda takes sealed by value.
        closer = std::make_unique<testing::ModalCloser>([sealed](QWidget* modal) {
            // Two fields when hiding, one when revealing; the loop and fields.back() serve both.
            const QList<app::PassphraseField*> fields = modal->findChildren<app::PassphraseField*>();
            for (app::PassphraseField* field : fields) {
                WindowFixture::type(field, kPassphrase);
            }
            if (sealed) {
                modal->findChild<QRadioButton*>(QStringLiteral("optSealed"))->click();
            }
            QTest::keyClick(fields.back(), Qt::Key_Return);
        });
    }

    std::unique_ptr<TempDir> scratch;
    std::unique_ptr<WindowFixture> f;
    std::unique_ptr<testing::ModalCloser> closer;
    std::string image;
    std::string cipher;
    std::string note;
    std::string passFile;
};

QTEST_MAIN(PassphraseCliTest)
#include "passphrase_cli_test.moc"
