/*
 * Starts a second command while Hide is writing a cipher image or while a large picture is
 * loading, and checks that it has no effect. The first step hands control to the window's event
 * pump, whose hook clicks a button or triggers a menu item from inside that step. Afterwards the
 * texts, paths, dialogs asked and messages must be what the first step alone leaves. A new window
 * and folder serve each case, while one big picture is shared by them all.
 */
#include "bmp/bmp_reader.h"
#include "bmp_builder.h"
#include "carrier_fixtures.h"
#include "temp_dir.h"
#include "window_fixture.h"

#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

using namespace mirelith;
using mirelith::testing::TempDir;
using mirelith::testing::WindowFixture;

namespace {

// What the user might start while another step lets events through.
void act(WindowFixture& f, const QString& what) {
    if (what.startsWith("click ")) {
        // "click " is six characters long, so "click btnReveal" leaves "btnReveal"; a name without
        // that prefix goes to trigger whole.
        f.click(what.mid(6).toLatin1().constData());
    } else {
        f.trigger(what.toLatin1().constData());
    }
}

void addActions() {
    QTest::addColumn<QString>("action");
    QTest::newRow("Reveal") << "click btnReveal";
    QTest::newRow("second Hide") << "click Command1";
    QTest::newRow("Encrypt") << "click btnEncrypt";
    QTest::newRow("Decrypt") << "click btnDecrypt";
    QTest::newRow("Open Plaintext File") << "mnuOpenPlaintext";
    QTest::newRow("Open Image File") << "OpenImageFile";
    QTest::newRow("Open Cipher Image") << "mnuOpenCipherImage";
}

} // namespace

class BusyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        bigFolder = std::make_unique<TempDir>();
        big = bigFolder->path("big.bmp");
        testing::BmpFields fields;
        fields.width = 1500;
        fields.height = 1500;
        fields.bitsPerPixel = 32;
        // Pixel (1, 2), for one, is 0x123456 + 5 + 6 = 0x123461; the mask keeps the top byte
        // clear.
        fields.pixels = testing::packRows(1500, 1500, 32, [](std::int32_t x, std::int32_t y) {
            return static_cast<std::uint32_t>(0x123456 + x * 5 + y * 3) & 0xFFFFFFu;
        });
        testing::writeBytes(big, testing::buildBmp(fields));
        Result<Bitmap> decoded = loadBmpFile(big);
        QVERIFY(decoded.isOk());
        // Taken from a plain load of the same file, so the window's picture is later compared with
        // what the reader itself gives.
        bigTopLeft = decoded->pixel(0, 0);
    }
    void cleanupTestCase() { bigFolder.reset(); }
    void init() {
        scratch = std::make_unique<TempDir>();
        f = std::make_unique<WindowFixture>();
        image = scratch->path("sea.bmp");
        original = testing::writeBmp24(image, 20, 20, testing::noisyColours(20, 20));
        other = scratch->path("other.bmp");
        testing::writeBmp24(other, 3, 3, testing::noisyColours(3, 3, 9));
        std::ofstream(scratch->path("other.txt")) << "other text";
    }
    void cleanup() {
        // The window goes first, while the folder with the files it has opened still exists.
        f.reset();
        scratch.reset();
    }

    void pumpLetsEventsThroughDuringHide() {
        prepareHide();
        bool handledDuringHide = false;
        // A queued call runs only when events are handled. Posted before the click, it finds
        // commandRunning true only if Hide itself lets events through.
        QMetaObject::invokeMethod(
            this, [&] { handledDuringHide = f->state().commandRunning; }, Qt::QueuedConnection);
        f->click("Command1");
        QVERIFY(handledDuringHide);
        QCOMPARE(f->dialogs.messages.back().text, "HIDE COMPLETE - " + scratch->path("seab.bmp"));
    }

    void noOtherCommandDuringHide_data() { addActions(); }
    void noOtherCommandDuringHide() {
        QFETCH(QString, action);
        prepareHide();
        // Were a file dialog asked, it would choose these.
        f->dialogs.answers = {other, scratch->path("other.txt")};
        const std::size_t choicesBefore = f->dialogs.choices.size();
        bool acted = false;
        f->window.eventPump().setHook([&] {
            // The hook can be called many times, even from within the action it starts, so the
            // flag is set before acting and the action is tried once.
            if (!acted) {
                acted = true;
                act(*f, action);
            }
        });

        f->click("Command1");

        QVERIFY(acted);
        // prepareHide has already chosen one file; an unchanged count means that the second action
        // did not get as far as a file dialog.
        QCOMPARE(f->dialogs.choices.size(), choicesBefore);
        QCOMPARE(f->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(f->dialogs.messages[0].text, "HIDE COMPLETE - " + scratch->path("seab.bmp"));
        QCOMPARE(f->plaintextBytes(), std::string("hi"));
        QCOMPARE(f->ciphertextBytes(), std::string("zz"));
        QCOMPARE(f->keyBytes(), std::string("zebra"));
        QCOMPARE(f->state().strKeyAlphabet, std::string());
        QCOMPARE(f->state().strPayload, std::string("HI"));
        QCOMPARE(f->state().strImagePath, image);
        QCOMPARE(f->state().strCipherPath, scratch->path("seab.bmp"));
        // Built from the pixels as they were before Hide, so a byte altered by the second action
        // would show here.
        QCOMPARE(testing::readBytes(scratch->path("seab.bmp")), testing::referenceCipherFile(original, "ScB0002HI"));
        QVERIFY(!f->state().commandRunning);
    }

    // A picture read whole and big enough to take more than one chunk lets events through while
    // it loads. (A 24-bit picture is not read whole.)
    void noCommandWhilePictureLoads_data() { addActions(); }
    void noCommandWhilePictureLoads() {
        QFETCH(QString, action);
        QTest::keyClicks(f->plaintext(), QStringLiteral("hi"));
        QTest::keyClicks(f->key(), QStringLiteral("zebra"));
        bool acted = false;
        f->window.eventPump().setHook([&] {
            if (!acted) {
                acted = true;
                // Set from inside the load, when its own file has already been chosen, so these
                // answers can serve only a dialog that the second action asks.
                f->dialogs.answers = {other, scratch->path("other.txt")};
                act(*f, action);
            }
        });

        f->choose("OpenImageFile", big);

        QVERIFY(acted);
        // The one choice is that of the big picture itself.
        QCOMPARE(f->dialogs.choices.size(), std::size_t{1});
        QVERIFY(f->dialogs.messages.empty());
        // This is where Hide would have written: the image's name with a b added, as sea.bmp gives
        // seab.bmp.
        QVERIFY(!std::filesystem::exists(bigFolder->path("bigb.bmp")));
        QCOMPARE(f->state().strImagePath, big);
        QCOMPARE(f->state().strCipherPath, bigFolder->path("bigb.bmp"));
        QCOMPARE(f->plaintextBytes(), std::string("hi"));
        QCOMPARE(f->ciphertextBytes(), std::string());
        QCOMPARE(f->keyBytes(), std::string("zebra"));
        // The load itself went on to its end.
        const QRgb shown = f->shown("picPlaintext").pixel(0, 0);
        // A QRgb holds its channels in another order than a ColorRef, so they are taken out and
        // packed again before comparing.
        QCOMPARE(makeRgb(qRed(shown), qGreen(shown), qBlue(shown)), bigTopLeft);
    }

private:
    void prepareHide() {
        f->choose("OpenImageFile", image);
        QTest::keyClicks(f->plaintext(), QStringLiteral("hi"));
        QTest::keyClicks(f->key(), QStringLiteral("zebra"));
        QTest::keyClicks(f->ciphertext(), QStringLiteral("zz"));
    }

    std::unique_ptr<TempDir> scratch;
    std::unique_ptr<WindowFixture> f;
    std::string image;
    std::string other;
    std::vector<std::uint8_t> original;
    // Over one read chunk, written once for all cases.
    std::unique_ptr<TempDir> bigFolder;
    std::string big;
    ColorRef bigTopLeft = 0;
};

QTEST_MAIN(BusyTest)
#include "busy_test.moc"
