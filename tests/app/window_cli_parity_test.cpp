// The window and mirelith-cli run the same Hide: for the same image, text and key they must
// write the same cipher image, byte for byte, a new one with the image's mode less the umask.
// Keys are Windows-1252 in both (the CLI takes them in UTF-8); a text file's bytes, line breaks
// of every kind included, are hidden as they are by both, while a line break typed into the
// window's box is CR LF.
#include "carrier_fixtures.h"
#include "child_process.h"
#include "temp_dir.h"
#include "window_fixture.h"

#include <QTest>

#include <fstream>

#include <sys/stat.h>

using namespace mirelith;
using mirelith::testing::TempDir;
using mirelith::testing::WindowFixture;

namespace {

int modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

} // namespace

class WindowCliParityTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ::umask(022); }

    void sameCipherImage_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        // Typed into the box key by key, a line feed as Enter, instead of loaded from a file.
        QTest::addColumn<bool>("typed");
        // The text that mirelith-cli must hide to write the window's image.
        QTest::addColumn<QByteArray>("cliText");
        // The image's mode, which both new cipher images get under the umask 022.
        QTest::addColumn<int>("mode");
        QTest::newRow("no key") << 31 << 17 << QByteArray("attack at dawn") << QString() << false << QByteArray()
                                << 0600;
        QTest::newRow("letters key, two lines")
            << 64 << 9 << QByteArray("first line\r\nsecond line") << "zebra" << false << QByteArray() << 0644;
        QTest::newRow("key with non-letters")
            << 5 << 400 << QByteArray("Caf\xe9 at 9, table 4!") << "a 1!" << false << QByteArray() << 0640;
        QTest::newRow("993 characters") << 1000 << 8 << QByteArray(993, 'q') << "mirelith" << false << QByteArray()
                                        << 0600;
        QTest::newRow("non-ASCII key") << 30 << 30 << QByteArray("attack at dawn")
                                       << QString::fromUtf8("\xc3\xa9t\xe2\x82\xac") << false << QByteArray() << 0644;
        QTest::newRow("lone LF and CR from a file")
            << 30 << 30 << QByteArray("two\nlines\rhere\n\r") << QString() << false << QByteArray() << 0644;
        QTest::newRow("typed line breaks") << 30 << 30 << QByteArray("two\nlines\nhere") << QString() << true
                                           << QByteArray("two\r\nlines\r\nhere") << 0644;
    }

    void sameCipherImage() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QFETCH(bool, typed);
        QFETCH(QByteArray, cliText);
        QFETCH(int, mode);
        TempDir dir;
        const std::string image = dir.path("sea.bmp");
        const std::string note = dir.path("note.txt");
        testing::writeBmp24(image, width, height, testing::noisyColours(width, height, 11));
        QCOMPARE(::chmod(image.c_str(), static_cast<mode_t>(mode)), 0);
        std::ofstream(note, std::ios::binary) << text.toStdString();

        WindowFixture f;
        f.choose("OpenImageFile", image);
        if (typed) {
            const QList<QByteArray> lines = text.split('\n');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0) {
                    QTest::keyClick(f.plaintext(), Qt::Key_Return);
                }
                QTest::keyClicks(f.plaintext(), QString::fromLatin1(lines[i]));
            }
        } else {
            f.choose("mnuOpenPlaintext", note);
        }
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
        QCOMPARE(modeOf(dir.path("seab.bmp")), mode);
        QCOMPARE(modeOf(dir.path("cli.bmp")), mode);
        if (!cliText.isEmpty()) {
            // The text as written, byte for byte, is another message.
            cliHide(text);
            const testing::ChildResult revealed = testing::runProgram(MIRELITH_CLI, {"reveal", dir.path("cli.bmp")});
            QCOMPARE(QByteArray::fromStdString(revealed.out), text.toUpper());
        }
    }
};

QTEST_MAIN(WindowCliParityTest)
#include "window_cli_parity_test.moc"
