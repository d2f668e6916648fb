// The window and mirelith-cli run the same Hide: for the same image, text and key they must
// write the same cipher image, byte for byte.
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
        QTest::newRow("no key") << 31 << 17 << QByteArray("attack at dawn") << QString();
        QTest::newRow("letters key, two lines") << 64 << 9 << QByteArray("first line\r\nsecond line") << "zebra";
        QTest::newRow("key with non-letters") << 5 << 400 << QByteArray("Caf\xe9 at 9, table 4!") << "a 1!";
        QTest::newRow("993 characters") << 1000 << 8 << QByteArray(993, 'q') << "mirelith";
    }

    void sameCipherImage() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        TempDir dir;
        const std::string image = dir.path("sea.bmp");
        const std::string note = dir.path("note.txt");
        testing::writeBmp24(image, width, height, testing::noisyColours(width, height, 11));
        std::ofstream(note, std::ios::binary) << text.toStdString();

        WindowFixture f;
        f.choose("OpenImageFile", image);
        f.choose("mnuOpenPlaintext", note);
        if (!key.isEmpty()) {
            QTest::keyClicks(f.key(), key);
            f.click("btnEncrypt");
        }
        f.click("Command1");
        QCOMPARE(f.dialogs.messages.size(), std::size_t{1});
        QCOMPARE(f.dialogs.messages[0].text, "HIDE COMPLETE - " + dir.path("seab.bmp"));

        std::vector<std::string> args = {"hide", image, note, "--output", dir.path("cli.bmp")};
        if (!key.isEmpty()) {
            args.push_back("--key=" + key.toStdString());
        }
        const testing::ChildResult cli = testing::runProgram(MIRELITH_CLI, args);
        QVERIFY2(cli.exitCode == 0, cli.err.c_str());
        QVERIFY(testing::readBytes(dir.path("cli.bmp")) == testing::readBytes(dir.path("seab.bmp")));
    }
};

QTEST_MAIN(WindowCliParityTest)
#include "window_cli_parity_test.moc"
