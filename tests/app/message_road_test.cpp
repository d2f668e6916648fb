/*
 * Takes a message through the window's own menu items and buttons and checks texts, paths,
 * pictures and the written file against values worked out separately. The long test is a chain in
 * which each step needs the state the one before it left: the image gives the paths, the key and
 * plaintext give the ciphertext, Hide writes it to the cipher image, and Reveal and Decrypt bring
 * it back. The shorter tests start from a cipher image alone, or from nothing, to show what the
 * commands do without that history.
 */
#include "bmp/bmp_reader.h"
#include "carrier_fixtures.h"
#include "temp_dir.h"
#include "window_fixture.h"

#include <QTest>

#include <fstream>
#include <memory>

using namespace mirelith;
using mirelith::testing::TempDir;
using mirelith::testing::WindowFixture;

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 30;
const std::string kMessage = "meet at noon\r\nbring maps";
// The key word zebra followed by the unused letters in order. Position gives the substitution: A
// becomes Z, E becomes A, M becomes K and T becomes S, so MEET gives KAAS. Spaces and line ends
// stay as they are.
const std::string kAlphabet = "ZEBRACDFGHIJKLMNOPQSTUVWXY";
// kMessage under kAlphabet, worked out by hand.
const std::string kCiphertext = "KAAS ZS LMML\r\nEPGLD KZNQ";

QImage expectedImage(const std::vector<ColorRef>& colours) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const ColorRef c = colours[static_cast<std::size_t>(y * kWidth + x)];
            // A ColorRef has red in its lowest byte, while qRgb takes red first: 0x030201 becomes
            // qRgb(1, 2, 3).
            image.setPixel(x, y, qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        }
    }
    return image;
}

QImage topLeft(const QImage& shown) {
    // The picture box may show more than the image, so only the image's area is kept. The format
    // is made the same as expectedImage's, since QImages of different formats do not compare
    // equal.
    return shown.copy(0, 0, kWidth, kHeight).convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Fails naming the step and what the window holds instead.
#define EXPECT_STATE(step, ...)                                                                                        \
    do {                                                                                                               \
        const QByteArray mismatch = stateIs(__VA_ARGS__);                                                              \
        QVERIFY2(mismatch.isEmpty(), (QByteArray(step) + ": " + mismatch).constData());                                \
    } while (false)

class MessageRoadTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        scratch = std::make_unique<TempDir>();
        f = std::make_unique<WindowFixture>();
    }
    void cleanup() {
        f.reset();
        scratch.reset();
    }

    // Open image, load text, Encrypt, Hide, Reveal, Decrypt, with the window checked after each.
    void oneMessageThereAndBack() {
        const std::string image = scratch->path("sea.bmp");
        const std::string cipher = scratch->path("seab.bmp");
        const std::string note = scratch->path("note.txt");
        const std::vector<ColorRef> colours = testing::noisyColours(kWidth, kHeight, 5);
        const std::vector<std::uint8_t> original = testing::writeBmp24(image, kWidth, kHeight, colours);
        // Binary mode keeps the CRLF as two bytes on every platform, so the text has the 24
        // characters the length field shows later.
        std::ofstream(note, std::ios::binary) << kMessage;

        f->choose("OpenImageFile", image);
        // Opening the image already sets the cipher path, before Hide has written a file there.
        EXPECT_STATE("after Open Image File", "", "", image, cipher);
        QCOMPARE(topLeft(f->shown("picPlaintext")), expectedImage(colours));

        f->choose("mnuOpenPlaintext", note);
        EXPECT_STATE("after Open Plaintext File", "", "MEET AT NOON\r\nBRING MAPS", image, cipher);
        QCOMPARE(f->plaintextBytes(), kMessage);

        QTest::keyClicks(f->key(), QStringLiteral("zebra"));
        f->click("btnEncrypt");
        // Encrypt replaces the typed key with the full alphabet and the payload with the
        // ciphertext; the plaintext box keeps its text.
        EXPECT_STATE("after Encrypt", kAlphabet, kCiphertext, image, cipher);
        QCOMPARE(f->ciphertextBytes(), kCiphertext);
        QCOMPARE(f->plaintextBytes(), kMessage);

        f->click("Command1");
        EXPECT_STATE("after Hide", kAlphabet, kCiphertext, image, cipher);
        QCOMPARE(f->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(f->dialogs.messages[0].text, "HIDE COMPLETE - " + cipher);
        QCOMPARE(f->dialogs.messages[0].style, MessageStyle::Information);
        // The message length is the plaintext box's, the characters are the payload's.
        const std::string stream = "ScB0024" + kCiphertext;
        // The stream is ScB, four digits for the length and then the characters. The whole file is
        // compared, so a changed header or padding byte fails as well as a wrong pixel.
        QCOMPARE(testing::readBytes(cipher), testing::referenceCipherFile(original, stream));
        // Planting works in place, so it is done on a copy; colours is needed again to show that
        // the plaintext picture did not change.
        std::vector<ColorRef> planted = colours;
        testing::plantStream(planted, kWidth, kHeight, stream);
        Result<Bitmap> saved = loadBmpFile(cipher);
        QVERIFY2(saved.isOk(), saved.isOk() ? "" : saved.message().c_str());
        for (int x = 0; x < kWidth; ++x) {
            for (int y = 0; y < kHeight; ++y) {
                QCOMPARE(saved->pixel(x, y), planted[static_cast<std::size_t>(y * kWidth + x)]);
            }
        }
        QCOMPARE(topLeft(f->shown("picCipher")), expectedImage(planted));
        QCOMPARE(topLeft(f->shown("picPlaintext")), expectedImage(colours));

        // Emptied so that the text checked after Reveal must have come out of the cipher image.
        WindowFixture::retype(f->ciphertext(), QString());
        f->click("btnReveal");
        EXPECT_STATE("after Reveal", kAlphabet, kCiphertext, image, cipher);
        QCOMPARE(f->ciphertextBytes(), kCiphertext);
        QCOMPARE(f->dialogs.messages.size(), std::size_t{1});

        WindowFixture::retype(f->plaintext(), QString());
        // The payload is empty now although the ciphertext box is not, so Decrypt cannot take its
        // result from an old payload.
        EXPECT_STATE("after clearing the plaintext", kAlphabet, "", image, cipher);
        f->click("btnDecrypt");
        EXPECT_STATE("after Decrypt", kAlphabet, "MEET AT NOON\r\nBRING MAPS", image, cipher);
        QCOMPARE(f->plaintextBytes(), kMessage);
    }

    // A cipher image made elsewhere, read in a window that has hidden nothing.
    void revealFromChosenCipherImage() {
        const std::string path = scratch->path("letterb.bmp");
        std::vector<ColorRef> colours = testing::noisyColours(7, 9, 3);
        testing::plantStream(colours, 7, 9, "ScB0005HELLO");
        testing::writeBmp24(path, 7, 9, colours);

        f->choose("mnuOpenCipherImage", path);
        f->click("btnReveal");
        QCOMPARE(f->ciphertextBytes(), std::string("HELLO"));
        // Reveal fills the ciphertext box and leaves the payload alone, here still empty. Opening
        // a cipher image sets no image path.
        EXPECT_STATE("after Reveal", "", "", "", path);
        // The key box is empty, so the alphabet stays in plain order and each letter stands for
        // itself: HELLO comes back as hello.
        f->click("btnDecrypt");
        QCOMPARE(f->plaintextBytes(), std::string("hello"));
        EXPECT_STATE("after Decrypt", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "HELLO", "", path);
        QVERIFY(f->dialogs.messages.empty());
    }

    // The commands' own refusals reach the window's message boxes.
    void commandMessagesReachDialogs_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("Hide without image") << "Command1"
                                            << "Image File Not Selected"
                                            << "HIDE";
        QTest::newRow("Reveal without cipher image") << "btnReveal"
                                                     << "BITMAP NOT SELECTED"
                                                     << "REVEAL";
    }
    void commandMessagesReachDialogs() {
        QFETCH(QString, button);
        QFETCH(QString, text);
        QFETCH(QString, title);
        f->click(button.toLatin1().constData());
        QCOMPARE(f->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(f->dialogs.messages[0].text), text);
        QCOMPARE(QString::fromStdString(f->dialogs.messages[0].title), title);
        QCOMPARE(f->dialogs.messages[0].style, MessageStyle::Warning);
        // A command that stops early must not leave this flag set.
        QVERIFY(!f->state().commandRunning);
    }

private:
    // Empty when the key box, payload and both paths are as given; else what they are.
    QByteArray stateIs(const std::string& key, const std::string& payload, const std::string& image,
                       const std::string& cipher) const {
        const CommandState& s = f->state();
        // Returns a text instead of asserting, so that EXPECT_STATE can fail in the test function
        // itself and name the step.
        if (f->keyBytes() == key && s.strPayload == payload && s.strImagePath == image && s.strCipherPath == cipher) {
            return {};
        }
        return QByteArray::fromStdString("key '" + f->keyBytes() + "' payload '" + s.strPayload + "' image '" +
                                         s.strImagePath + "' cipher '" + s.strCipherPath + "'");
    }

    std::unique_ptr<TempDir> scratch;
    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(MessageRoadTest)
#include "message_road_test.moc"
