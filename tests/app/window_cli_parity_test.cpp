// The window and mirelith-cli run the same Hide: for the same image, text and key they must
// write the same cipher image, byte for byte. Keys are Windows-1252 in both (the CLI takes them
// in UTF-8); a lone LF or CR becomes CR LF in the window's box, while the CLI keeps the bytes.
#include "carrier_fixtures.h"
#include "child_process.h"
#include "temp_dir.h"
#include "window_fixture.h"

#include <QTest>

#include <fstream>

using namespace mirelith;
using mirelith::testing::TempDir;
using mirelith::testing::WindowFixture;

class WindowCliParityTest : public QObject {
    Q_OBJECT
private slots:
    void sameCipherImage_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        // The text that mirelith-cli must hide to write the window's image.
        QTest::addColumn<QByteArray>("cliText");
        QTest::newRow("no key") << 31 << 17 << QByteArray("attack at dawn") << QString() << QByteArray();
        QTest::newRow("letters key, two lines")
            << 64 << 9 << QByteArray("first line\r\nsecond line") << "zebra" << QByteArray();
        QTest::newRow("key with non-letters")
            << 5 << 400 << QByteArray("Caf\xe9 at 9, table 4!") << "a 1!" << QByteArray();
        QTest::newRow("993 characters") << 1000 << 8 << QByteArray(993, 'q') << "mirelith" << QByteArray();
        QTest::newRow("non-ASCII key") << 30 << 30 << QByteArray("attack at dawn")
                                       << QString::fromUtf8("\xc3\xa9t\xe2\x82\xac") << QByteArray();
        QTest::newRow("LF-only text") << 30 << 30 << QByteArray("two\nlines\rhere") << QString()
                                      << QByteArray("two\r\nlines\r\nhere");
    }

    void sameCipherImage() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QFETCH(QByteArray, cliText);
        TempDir dir;
        const std::string image = dir.path("sea.bmp");
        const std::string note = dir.path("note.txt");
        testing::writeBmp24(image, width, height, testing::noisyColours(width, height, 11));
        std::ofstream(note, std::ios::binary) << text.toStdString();

        WindowFixture f;
        f.choose("OpenImageFile", image);
        f.choose("mnuOpenPlaintext", note);
        if (!key.isEmpty()) {
            WindowFixture::type(f.key(), key);
            f.click("btnEncrypt");
        }
        f.click("Command1");
        QCOMPARE(f.dialogs.messages.size(), std::size_t{1});
        QCOMPARE(f.dialogs.messages[0].text, "HIDE COMPLETE - " + dir.path("seab.bmp"));

        auto cliHide = [&](const QByteArray& bytes) {
            const std::string cliNote = dir.path("cli.txt");
            std::ofstream(cliNote, std::ios::binary) << bytes.toStdString();
            std::vector<std::string> args = {"hide", image, cliNote, "--output", dir.path("cli.bmp")};
            if (!key.isEmpty()) {
                args.push_back("--key=" + key.toStdString());
            }
            const testing::ChildResult cli = testing::runProgram(MIRELITH_CLI, args);
            QVERIFY2(cli.exitCode == 0, cli.err.c_str());
        };
        cliHide(cliText.isEmpty() ? text : cliText);
        QVERIFY(testing::readBytes(dir.path("cli.bmp")) == testing::readBytes(dir.path("seab.bmp")));
        if (!cliText.isEmpty()) {
            // The window's own text file, byte for byte, is another message.
            cliHide(text);
            const testing::ChildResult revealed = testing::runProgram(MIRELITH_CLI, {"reveal", dir.path("cli.bmp")});
            QCOMPARE(QByteArray::fromStdString(revealed.out), text.toUpper());
        }
    }
};

QTEST_MAIN(WindowCliParityTest)
#include "window_cli_parity_test.moc"
