/*
 * Drives the window's three file commands, for plaintext, image and cipher image, with scripted
 * dialog answers. A test writes its files into a scratch folder, hands a path to the fixture's
 * choose() and then compares the window's paths, payload, boxes, pictures and recorded messages
 * with what the choice should leave. Cancelled and failed choices matter as much as good ones: a
 * cancel may clear a path but leaves the pictures, and a failed load reports one error. The
 * fixture and folder are made anew for each test row, so no row sees the state of another.
 */
#include "bmp_builder.h"
#include "carrier_fixtures.h"
#include "temp_dir.h"
#include "window/text_file.h"
#include "window_fixture.h"

#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <variant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mirelith;
using mirelith::testing::TempDir;
using mirelith::testing::WindowFixture;

namespace {

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before the window opens it. The explicit size lets NUL bytes through.
void writeFile(const std::string& path, const QByteArray& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

// The colour a picture box shows at x, y, as 0x00BBGGRR.
ColorRef shownAt(const QImage& image, int x, int y) {
    // QRgb keeps red above blue and ColorRef the other way round, so the channels are taken apart
    // and packed again. The result can then be compared with the colours given to writeBmp24().
    const QRgb rgb = image.pixel(x, y);
    return makeRgb(static_cast<unsigned>(qRed(rgb)), static_cast<unsigned>(qGreen(rgb)),
                   static_cast<unsigned>(qBlue(rgb)));
}

// An 8-bit picture of stripes in 256 colours; seed shifts the pattern.
std::vector<std::uint8_t> palettePicture(std::int32_t width, std::int32_t height, unsigned seed) {
    testing::BmpFields fields;
    fields.width = width;
    fields.height = height;
    fields.bitsPerPixel = 8;
    for (unsigned i = 0; i < 256; ++i) {
        // Red is the index itself, so no two entries are alike. With seed 5, entry 4 is red 4,
        // green 251, blue 20.
        fields.palette.push_back(makeRgb(i, 255 - i, (i * seed) & 0xFF));
    }
    fields.pixels = testing::packRows(width, height, 8, [&](std::int32_t x, std::int32_t y) {
        // The index grows by one along a row and by seed from row to row, wrapping at 256. With
        // seed 5, the pixel at x 10, y 50 is 260, which wraps to index 4.
        return static_cast<std::uint32_t>(x + y * static_cast<std::int32_t>(seed)) & 0xFFu;
    });
    return testing::buildBmp(fields);
}

} // namespace

class FileChoiceTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each data row, not once for the whole class, and cleanup() after
    // each.
    void init() {
        scratch = std::make_unique<TempDir>();
        f = std::make_unique<WindowFixture>();
    }
    void cleanup() {
        // The window goes first, while the folder its paths point into still exists.
        f.reset();
        scratch.reset();
    }

    void dialogIsAskedAsDesigned_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("initialName");
        QTest::addColumn<QString>("filter");
        QTest::newRow("plaintext") << "mnuOpenPlaintext"
                                   << "Open Plaintext File"
                                   << "*.txt"
                                   << ".txt";
        QTest::newRow("image") << "OpenImageFile"
                               << "Open Image File"
                               << "*.bmp"
                               << ".bmp";
        QTest::newRow("cipher") << "mnuOpenCipherImage"
                                << "Open Mirelith File"
                                << "*.bmp"
                                << ".bmp";
    }
    void dialogIsAskedAsDesigned() {
        QFETCH(QString, action);
        QFETCH(QString, title);
        QFETCH(QString, initialName);
        QFETCH(QString, filter);
        // The QByteArray from toLatin1() lives until the end of the statement, so the pointer is
        // good for the call but must not be kept. The dialog records its request even though this
        // test prepares no answer.
        f->trigger(action.toLatin1().constData());
        QCOMPARE(f->dialogs.choices.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(f->dialogs.choices[0].title), title);
        QCOMPARE(QString::fromStdString(f->dialogs.choices[0].initialName), initialName);
        QCOMPARE(QString::fromStdString(f->dialogs.choices[0].filter), filter);
    }

    // Both an empty name and the untouched initial name count as no choice.
    void cancelKeepsWhatTheRulesKeep_data() {
        // A cancel clears only the path that belongs to its own command. Cancelling the plaintext
        // dialog clears neither.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("imagePathCleared");
        QTest::addColumn<bool>("cipherPathCleared");
        QTest::newRow("plaintext, empty") << "mnuOpenPlaintext"
                                          << "" << false << false;
        QTest::newRow("plaintext, *.txt") << "mnuOpenPlaintext"
                                          << "*.txt" << false << false;
        QTest::newRow("image, empty") << "OpenImageFile"
                                      << "" << true << false;
        QTest::newRow("image, *.bmp") << "OpenImageFile"
                                      << "*.bmp" << true << false;
        QTest::newRow("cipher, empty") << "mnuOpenCipherImage"
                                       << "" << false << true;
        QTest::newRow("cipher, *.bmp") << "mnuOpenCipherImage"
                                       << "*.bmp" << false << true;
    }
    void cancelKeepsWhatTheRulesKeep() {
        QFETCH(QString, action);
        QFETCH(QString, answer);
        QFETCH(bool, imagePathCleared);
        QFETCH(bool, cipherPathCleared);
        const std::string image = scratch->path("sea.bmp");
        const std::string other = scratch->path("other.bmp");
        testing::writeBmp24(image, 4, 3, testing::noisyColours(4, 3, 1));
        testing::writeBmp24(other, 5, 2, testing::noisyColours(5, 2, 2));
        // The image must be chosen first, because that choice also sets the cipher path, here to
        // seab.bmp. The second choice then replaces it with other.bmp. In the other order the
        // cipher path would not be other.bmp, and the checks below would fail.
        f->choose("OpenImageFile", image);
        f->choose("mnuOpenCipherImage", other);
        QTest::keyClicks(f->plaintext(), QStringLiteral("kept"));
        // Taken after both pictures are loaded, so the comparisons below are between real pictures
        // and not empty boxes. Different sizes and seeds keep the two apart.
        const QImage plainBefore = f->shown("picPlaintext");
        const QImage cipherBefore = f->shown("picCipher");

        f->choose(action.toLatin1().constData(), answer.toStdString());

        QCOMPARE(f->state().strImagePath, imagePathCleared ? std::string() : image);
        QCOMPARE(f->state().strCipherPath, cipherPathCleared ? std::string() : other);
        QCOMPARE(f->shown("picPlaintext"), plainBefore);
        QCOMPARE(f->shown("picCipher"), cipherBefore);
        QCOMPARE(f->plaintextBytes(), std::string("kept"));
        // The payload is the box's text in capitals, so "kept" gives "KEPT". It must survive the
        // cancel along with the box, the plaintext command included.
        QCOMPARE(f->state().strPayload, std::string("KEPT"));
        QVERIFY(f->dialogs.messages.empty());
    }

    // The cipher name is the image name with its last four characters replaced by "b.bmp",
    // whatever they are. "photo.jpeg" loses "jpeg" but keeps its dot, which gives "photo.b.bmp".
    // The capitals in "SEA" stay while the new ending is in small letters.
    void imageSetsBothPathsAndShowsPicture_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cipherName");
        QTest::newRow("bmp") << "sea.bmp"
                             << "seab.bmp";
        QTest::newRow("capitals") << "SEA.BMP"
                                  << "SEAb.bmp";
        QTest::newRow("four-letter extension") << "photo.jpeg"
                                               << "photo.b.bmp";
        QTest::newRow("dots in the name") << "two.dots.bmp"
                                          << "two.dotsb.bmp";
    }
    void imageSetsBothPathsAndShowsPicture() {
        QFETCH(QString, name);
        QFETCH(QString, cipherName);
        const std::string path = scratch->path(name.toStdString());
        const std::vector<ColorRef> colours = testing::noisyColours(6, 4);
        testing::writeBmp24(path, 6, 4, colours);
        // Choosing an image only names the cipher file, which does not exist yet, so the cipher
        // box must keep what it showed.
        const QImage cipherBefore = f->shown("picCipher");

        f->choose("OpenImageFile", path);

        QCOMPARE(f->state().strImagePath, path);
        QCOMPARE(f->state().strCipherPath, scratch->path(cipherName.toStdString()));
        const QImage shown = f->shown("picPlaintext");
        QCOMPARE(shownAt(shown, 0, 0), colours[0]);
        // Colours run row by row from the top: 3 * 6 + 5 = 23, the last of 24. Checking opposite
        // corners catches a picture shown upside down or mirrored. A row is 18 bytes, padded to 20
        // in the file, so misread padding would shift this corner too.
        QCOMPARE(shownAt(shown, 5, 3), colours[23]);
        QCOMPARE(f->shown("picCipher"), cipherBefore);
        QVERIFY(f->dialogs.messages.empty());
    }

    void cipherImageShowsPicture() {
        const std::string path = scratch->path("seab.bmp");
        const std::vector<ColorRef> colours = testing::noisyColours(3, 2, 7);
        testing::writeBmp24(path, 3, 2, colours);
        f->choose("mnuOpenCipherImage", path);
        QCOMPARE(f->state().strCipherPath, path);
        // The link goes one way: an image sets the cipher path, a cipher image leaves the image
        // path alone.
        QCOMPARE(f->state().strImagePath, std::string());
        QCOMPARE(shownAt(f->shown("picCipher"), 2, 1), colours[5]);
    }

    // The cancel clears the cipher path even when no one chose it and it was only derived from the
    // image's name. The image path stays.
    void cipherCancelClearsPathSetByImage() {
        const std::string image = scratch->path("sea.bmp");
        testing::writeBmp24(image, 2, 2, testing::noisyColours(2, 2));
        f->choose("OpenImageFile", image);
        QCOMPARE(f->state().strCipherPath, scratch->path("seab.bmp"));
        f->choose("mnuOpenCipherImage", "");
        QCOMPARE(f->state().strCipherPath, std::string());
        QCOMPARE(f->state().strImagePath, image);
    }

    void textFileFillsBoxByteForByte_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("abc") << QByteArray("ABC");
        QTest::newRow("empty file") << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("two lines") << QByteArray("two\r\nlines") << QByteArray("two\r\nlines")
                                   << QByteArray("TWO\r\nLINES");
        QTest::newRow("LF line break") << QByteArray("lf\nonly") << QByteArray("lf\nonly") << QByteArray("LF\nONLY");
        QTest::newRow("CR line break") << QByteArray("cr\ronly") << QByteArray("cr\ronly") << QByteArray("CR\rONLY");
        // The length is given because a QByteArray made from a bare literal ends at the first NUL:
        // 3 + 1 + 3 + 1 + 3 = 11 bytes.
        const QByteArray controls("tab\tnul\0end", 11);
        QTest::newRow("tab and NUL kept") << controls << controls << QByteArray("TAB\tNUL\0END", 11);
        // Only a to z get capitals. Code 0xE9, a small e with an acute accent, stays as it is in
        // the payload.
        QTest::newRow("high codes") << QByteArray("\x80\xE9z\xFF") << QByteArray("\x80\xE9z\xFF")
                                    << QByteArray("\x80\xE9Z\xFF");
    }
    void textFileFillsBoxByteForByte() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, box);
        QFETCH(QByteArray, payload);
        // Text already in the box must be replaced, not added to. For the empty file this is what
        // shows that loading nothing still empties the box.
        QTest::keyClicks(f->plaintext(), QStringLiteral("old text"));
        const std::string path = scratch->path("message.txt");
        writeFile(path, file);
        f->choose("mnuOpenPlaintext", path);
        QCOMPARE(QByteArray::fromStdString(f->plaintextBytes()), box);
        QCOMPARE(QByteArray::fromStdString(f->state().strPayload), payload);
        QVERIFY(f->dialogs.messages.empty());
    }

    void everyCodeThroughTheWindow() {
        QByteArray file;
        QByteArray payload;
        for (int code = 0; code < 256; ++code) {
            file.append(static_cast<char>(code));
            // The capitals lie 32 below the small letters: 'a' is 97 and becomes 65. The other 230
            // codes are expected unchanged.
            payload.append(static_cast<char>(code >= 'a' && code <= 'z' ? code - 32 : code));
        }
        const std::string path = scratch->path("codes.txt");
        writeFile(path, file);
        f->choose("mnuOpenPlaintext", path);
        QCOMPARE(QByteArray::fromStdString(f->plaintextBytes()), file);
        QCOMPARE(QByteArray::fromStdString(f->state().strPayload), payload);
    }

    // The second file is shorter and has no line break, so bytes or breaks left over from the
    // first would show.
    void secondFileReplacesFirst() {
        writeFile(scratch->path("first.txt"), "first file\r\nwith two lines");
        writeFile(scratch->path("second.txt"), "abc");
        f->choose("mnuOpenPlaintext", scratch->path("first.txt"));
        f->choose("mnuOpenPlaintext", scratch->path("second.txt"));
        QCOMPARE(f->plaintextBytes(), std::string("abc"));
        QCOMPARE(f->state().strPayload, std::string("ABC"));
    }

    // The box is emptied before the read, and stays empty when the read fails. A file far
    // larger than any message, and anything but a regular file, is refused before a byte is
    // read; a FIFO does not hang the window waiting for a writer.
    void unreadableTextFileReported_data() {
        // The kind tells the test what to put at the path, and the reason is the exact text after
        // the path in the message. Missing and folder give the system's own error words.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "nope.txt"
                                 << "missing"
                                 << "No such file or directory";
        QTest::newRow("folder") << "notes.txt"
                                << "folder"
                                << "Is a directory";
        QTest::newRow("over 1 MiB") << "huge.txt"
                                    << "large"
                                    << "larger than 1 MiB, more than the plaintext box loads";
        QTest::newRow("FIFO") << "fifo.txt"
                              << "fifo"
                              << "not a regular file";
        QTest::newRow("device") << "/dev/null"
                                << "device"
                                << "not a regular file";
    }
    void unreadableTextFileReported() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // The device row names an absolute path that already exists; the other names go into the
        // scratch folder.
        const std::string path = kind == "device" ? name.toStdString() : scratch->path(name.toStdString());
        if (kind == "folder") {
            std::filesystem::create_directory(path);
        } else if (kind == "large") {
            // resize_file() needs an existing file. It then grows this one to a single byte over
            // the limit without the test having to build the text in memory.
            writeFile(path, "");
            std::filesystem::resize_file(path, kMaxTextFileBytes + 1);
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
        }
        // A writer that opens the FIFO as soon as a reader does; a blocking open would then
        // read an empty file instead of hanging.
        std::thread writer;
        if (kind == "fifo") {
            // Opening a FIFO for writing blocks until someone opens it for reading, so this has to
            // wait on its own thread. The path is captured by copy.
            writer = std::thread([path] { ::close(::open(path.c_str(), O_WRONLY)); });
        }
        QTest::keyClicks(f->plaintext(), QStringLiteral("old"));
        f->choose("mnuOpenPlaintext", path);
        // The join comes before the comparisons because a failed QCOMPARE returns from the
        // function, and destroying a thread that is still joinable ends the whole program.
        if (writer.joinable()) {
            // If the window refused the FIFO without opening it, the writer is still waiting. A
            // non-blocking open for reading succeeds without a writer and releases it; the
            // descriptor is closed only after the join.
            const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK); // lets the writer's open return
            writer.join();
            ::close(reader);
        }
        // The old text must be gone although nothing was loaded, and the payload follows the box.
        QCOMPARE(f->plaintextBytes(), std::string());
        QCOMPARE(f->state().strPayload, std::string());
        QCOMPARE(f->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(f->dialogs.messages[0].style, MessageStyle::Error);
        QCOMPARE(f->dialogs.messages[0].title, std::string("Open Plaintext File"));
        QCOMPARE(QString::fromStdString(f->dialogs.messages[0].text), QString::fromStdString(path) + ": " + reason);
    }

    // The largest file the box loads comes in whole.
    void textFileOfTheLimitLoads() {
        // Exactly at the limit, the neighbour of the row above that is one byte over. Together
        // they fix the boundary as inclusive.
        const QByteArray text(static_cast<qsizetype>(kMaxTextFileBytes), 'w');
        const std::string path = scratch->path("limit.txt");
        writeFile(path, text);
        f->choose("mnuOpenPlaintext", path);
        QVERIFY(f->dialogs.messages.empty());
        QCOMPARE(f->plaintextBytes().size(), kMaxTextFileBytes);
        QCOMPARE(f->state().strPayload, std::string(kMaxTextFileBytes, 'W'));
    }

    void unreadablePictureReported_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("bad");    // what stands at the chosen path
        QTest::addColumn<QString>("reason"); // "" when any reason will do
        QTest::addColumn<bool>("large");     // the pictures shown before are larger than their boxes
        // Each bad file is tried through both picture commands, which gives eight rows.
        for (const auto& [action, title] :
             {std::pair{"OpenImageFile", "Open Image File"}, std::pair{"mnuOpenCipherImage", "Open Mirelith File"}}) {
            // One side has to be a std::string, since action is a plain pointer and comparing two
            // of those would compare addresses.
            const QString what = action == std::string("OpenImageFile") ? "image " : "cipher ";
            QTest::newRow(qPrintable(what + "missing")) << action << title << "missing"
                                                        << "No such file or directory" << false;
            QTest::newRow(qPrintable(what + "not a BMP")) << action << title << "text"
                                                          << "" << false;
            QTest::newRow(qPrintable(what + "FIFO")) << action << title << "fifo"
                                                     << "not a regular file" << true;
            // 16384 * 16384 is 268435456 pixels, and at four bytes each that makes the 1024 MiB in
            // the message. The size must be refused from the header's claim, since the file itself
            // is only about 2 MiB.
            QTest::newRow(qPrintable(what + "too large to decode"))
                << action << title << "bomb"
                << "width 16384 x height 16384 is too large to decode (1024 MiB; the limit is 256 MiB)" << true;
        }
    }
    void unreadablePictureReported() {
        QFETCH(QString, action);
        QFETCH(QString, title);
        QFETCH(QString, bad);
        QFETCH(QString, reason);
        QFETCH(bool, large);
        const std::string good = scratch->path("good.bmp");
        if (large) {
            testing::writeBytes(good, palettePicture(600, 400, 5));
        } else {
            testing::writeBmp24(good, 3, 3, testing::noisyColours(3, 3));
        }
        // Both boxes get the same good file, so whichever command fails next has a picture to
        // lose. The second choice also replaces the derived cipher path with good.bmp, which the
        // last branch below relies on.
        f->choose("OpenImageFile", good);
        f->choose("mnuOpenCipherImage", good);
        const QImage plainBefore = f->shown("picPlaintext");
        const QImage cipherBefore = f->shown("picCipher");
        const std::string badPath = scratch->path("bad.bmp");
        if (bad == "text") {
            writeFile(badPath, "plain words, no picture");
        } else if (bad == "fifo") {
            // No writer is started here, so a plain blocking open would wait until the alarm.
            QCOMPARE(::mkfifo(badPath.c_str(), 0644), 0);
        } else if (bad == "bomb") {
            // A stream of line ends long enough for the pixels it claims, 2 MiB of zeros.
            testing::BmpFields fields;
            fields.width = 16384;
            fields.height = 16384;
            fields.bitsPerPixel = 8;
            // With 8 bits a pixel this is the BMP format's run-length coding, where the pair 0 0
            // ends a line. The zeros hold 1048576 such pairs for 16384 rows, so the file cannot be
            // turned away as too short for its size.
            fields.compression = 1;
            fields.pixels.assign(2 << 20, 0);
            testing::writeBytes(badPath, testing::buildBmp(fields));
        }

        ::alarm(20); // a load that waits on the path ends the test instead of hanging the window
        f->choose(action.toLatin1().constData(), badPath);
        ::alarm(0);

        QCOMPARE(f->dialogs.messages.size(), std::size_t{1});
        const auto& message = f->dialogs.messages[0];
        QCOMPARE(message.style, MessageStyle::Error);
        QCOMPARE(QString::fromStdString(message.title), title);
        const std::string prefix = badPath + ": ";
        // The message must be longer than the prefix, so a path with no reason after it fails too.
        QVERIFY2(message.text.size() > prefix.size() && message.text.compare(0, prefix.size(), prefix) == 0,
                 message.text.c_str());
        if (!reason.isEmpty()) {
            QCOMPARE(message.text, prefix + reason.toStdString());
        }
        // The paths follow the choice even when the load fails. The image command moves both, with
        // badb.bmp derived from bad.bmp; the cipher command moves only its own.
        if (action == "OpenImageFile") {
            QCOMPARE(f->state().strImagePath, badPath);
            QCOMPARE(f->state().strCipherPath, scratch->path("badb.bmp"));
        } else {
            QCOMPARE(f->state().strImagePath, good);
            QCOMPARE(f->state().strCipherPath, badPath);
        }
        // A failed load must leave both pictures as they were shown. In the large rows the
        // pictures do not fit their boxes, so this also covers a box that was cut down to what it
        // shows.
        QCOMPARE(f->shown("picPlaintext"), plainBefore);
        QCOMPARE(f->shown("picCipher"), cipherBefore);
    }

    // While the next picture is decoded, the box holds no more of the last one than it shows.
    void oldPictureGoesBeforeTheNextIsDecoded() {
        const std::string first = scratch->path("first.bmp");
        const std::string second = scratch->path("second.bmp");
        // The first picture has 3000000 pixels, so holding on to it whole would far exceed the
        // count of pixels in the box.
        testing::writeBytes(first, palettePicture(2000, 1500, 3));
        testing::writeBytes(second, palettePicture(3000, 3000, 4)); // read in more than one chunk
        f->choose("OpenImageFile", first);
        const QWidget* box = f->picture("picPlaintext");
        const std::size_t shownPixels =
            static_cast<std::size_t>(box->width()) * static_cast<std::size_t>(box->height());
        std::size_t mostHeld = 0;
        int pumps = 0;
        // The hook runs at each pump of the window's events during the load and notes the most
        // colours the box held at any of them. std::get throws if the picture is stored in another
        // form than decoded colours.
        f->window.eventPump().setHook([&] {
            ++pumps;
            const auto& held = std::get<DecodedColours>(f->window.pictures().picture(PictureBox::Plaintext).storage());
            mostHeld = std::max(mostHeld, held.colours.size());
        });

        f->choose("OpenImageFile", second);

        // The hook refers to locals of this test and must go before they do. It is cleared ahead
        // of the checks, because a failed check returns at once and the window lives on until
        // cleanup().
        f->window.eventPump().setHook({});
        QVERIFY(f->dialogs.messages.empty());
        // Without a single pump nothing would have been measured, and a most held of 0 would pass
        // the next check for no reason.
        QVERIFY(pumps > 0);
        QVERIFY2(mostHeld <= shownPixels, qPrintable(QString::number(mostHeld)));
        // The limit holds only during decoding. Afterwards the box reports the second picture at
        // its full size.
        QCOMPARE(f->window.pictures().picture(PictureBox::Plaintext).info(), (BitmapInfo{3000, 3000, 8}));
    }

private:
    // Declared before the window so that it is destroyed after it, the same order cleanup() keeps.
    std::unique_ptr<TempDir> scratch;
    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(FileChoiceTest)
#include "file_choice_test.moc"
