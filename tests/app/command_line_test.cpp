#include "app/command_line.h"
#include "carrier_fixtures.h"
#include "temp_dir.h"
#include "window_fixture.h"

#include <QTest>

#include <fstream>
#include <memory>

using namespace mirelith;
using app::CommandLine;
using app::FileToOpen;
using mirelith::testing::TempDir;
using mirelith::testing::WindowFixture;
using Role = FileToOpen::Role;

Q_DECLARE_METATYPE(CommandLine::Action)
Q_DECLARE_METATYPE(std::vector<FileToOpen>)

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void init() { scratch = std::make_unique<TempDir>(); }
    void cleanup() { scratch.reset(); }

    void argumentsAreRead_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<std::vector<FileToOpen>>("files");
        using A = CommandLine::Action;
        QTest::newRow("nothing") << QStringList{} << A::OpenWindow << std::vector<FileToOpen>{};
        QTest::newRow("image") << QStringList{"sea.bmp"} << A::OpenWindow
                               << std::vector<FileToOpen>{{Role::Image, "sea.bmp"}};
        QTest::newRow("capital extension")
            << QStringList{"/p/SEA.BMP"} << A::OpenWindow << std::vector<FileToOpen>{{Role::Image, "/p/SEA.BMP"}};
        QTest::newRow("text, any other name")
            << QStringList{"note.txt", "notes"} << A::OpenWindow
            << std::vector<FileToOpen>{{Role::Plaintext, "note.txt"}, {Role::Plaintext, "notes"}};
        // The cipher image comes last whatever its place, so an image given with it does not replace it.
        QTest::newRow("cipher after the others")
            << QStringList{"--cipher", "seab.bmp", "sea.bmp", "note.txt"} << A::OpenWindow
            << std::vector<FileToOpen>{
                   {Role::Image, "sea.bmp"}, {Role::Plaintext, "note.txt"}, {Role::Cipher, "seab.bmp"}};
        QTest::newRow("cipher=FILE") << QStringList{"--cipher=x.bmp"} << A::OpenWindow
                                     << std::vector<FileToOpen>{{Role::Cipher, "x.bmp"}};
        QTest::newRow("dash names after --")
            << QStringList{"--", "-odd.bmp", "--help"} << A::OpenWindow
            << std::vector<FileToOpen>{{Role::Image, "-odd.bmp"}, {Role::Plaintext, "--help"}};
        QTest::newRow("non-ASCII name") << QStringList{QString::fromUtf8("m\xc3\xa9r.bmp")} << A::OpenWindow
                                        << std::vector<FileToOpen>{{Role::Image, "m\xc3\xa9r.bmp"}};
        QTest::newRow("help") << QStringList{"--help"} << A::PrintHelp << std::vector<FileToOpen>{};
        QTest::newRow("-h with files") << QStringList{"sea.bmp", "-h"} << A::PrintHelp << std::vector<FileToOpen>{};
        QTest::newRow("version") << QStringList{"--version"} << A::PrintVersion << std::vector<FileToOpen>{};
        QTest::newRow("unknown option") << QStringList{"--bogus"} << A::UsageError << std::vector<FileToOpen>{};
        QTest::newRow("cipher without a file") << QStringList{"--cipher"} << A::UsageError << std::vector<FileToOpen>{};
        QTest::newRow("two cipher images")
            << QStringList{"--cipher", "a.bmp", "--cipher", "b.bmp"} << A::UsageError << std::vector<FileToOpen>{};
    }
    void argumentsAreRead() {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Action, action);
        QFETCH(std::vector<FileToOpen>, files);
        arguments.prepend(QStringLiteral("mirelith"));
        const CommandLine commandLine = app::parseCommandLine(arguments);
        QCOMPARE(commandLine.action, action);
        QVERIFY(commandLine.files == files);
        if (action != CommandLine::Action::OpenWindow) {
            QVERIFY(!commandLine.text.empty());
        }
    }

    void helpAndVersionSay() {
        const CommandLine help = app::parseCommandLine({"mirelith", "--help"});
        QVERIFY(QString::fromStdString(help.text).contains(QLatin1String("--cipher <FILE>")));
        QCoreApplication::setApplicationName(QStringLiteral("mirelith"));
        QCoreApplication::setApplicationVersion(QStringLiteral(MIRELITH_VERSION));
        QCOMPARE(app::parseCommandLine({"mirelith", "--version"}).text, std::string("mirelith 1.2\n"));
    }

    // An unknown option is named as it was given, since it may be a file name that begins with a dash.
    void usageErrorsSay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("text");
        const QString hint = QStringLiteral("; use -- before file names that begin with -");
        QTest::newRow("long") << QStringList{"--bogus"} << "unknown option --bogus" + hint;
        QTest::newRow("a file name read as short options")
            << QStringList{"sea.bmp", "-dash.txt"} << "unknown option -dash.txt" + hint;
        QTest::newRow("with a value") << QStringList{"--bogus=x.bmp", "-q"} << "unknown option --bogus=x.bmp" + hint;
        QTest::newRow("known short options with an unknown one") << QStringList{"-hq"} << "unknown option -hq" + hint;
        QTest::newRow("after a cipher image that begins with a dash")
            << QStringList{"--cipher", "-x.bmp", "-y.bmp"} << "unknown option -y.bmp" + hint;
        QTest::newRow("cipher without a file") << QStringList{"--cipher"} << "Missing value after '--cipher'.";
        QTest::newRow("two cipher images")
            << QStringList{"--cipher=a.bmp", "--cipher", "b.bmp"} << "--cipher may be given once";
    }
    void usageErrorsSay() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, text);
        arguments.prepend(QStringLiteral("mirelith"));
        const CommandLine commandLine = app::parseCommandLine(arguments);
        QCOMPARE(commandLine.action, CommandLine::Action::UsageError);
        QCOMPARE(QString::fromStdString(commandLine.text), text);
    }

    // Only help and the version skip the display; Qt's own options may stand among the arguments.
    void textOnlyIsToldBeforeTheDisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("textOnly");
        QTest::newRow("help") << QStringList{"--help"} << true;
        QTest::newRow("version after a Qt option") << QStringList{"-platform", "xcb", "-v"} << true;
        QTest::newRow("files") << QStringList{"sea.bmp"} << false;
        QTest::newRow("a cipher image named --help") << QStringList{"--cipher", "--help"} << false;
        QTest::newRow("after --") << QStringList{"--", "--version"} << false;
    }
    void textOnlyIsToldBeforeTheDisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, textOnly);
        arguments.prepend(QStringLiteral("mirelith"));
        QCOMPARE(app::asksForTextOnly(arguments), textOnly);
    }

    void filesOpenAsTheirMenuItemsWould() {
        const std::string image = scratch->path("sea.bmp");
        const std::string cipher = scratch->path("other.bmp");
        const std::vector<ColorRef> imageColours = testing::noisyColours(4, 3, 1);
        const std::vector<ColorRef> cipherColours = testing::noisyColours(5, 2, 2);
        testing::writeBmp24(image, 4, 3, imageColours);
        testing::writeBmp24(cipher, 5, 2, cipherColours);
        std::ofstream(scratch->path("note.txt"), std::ios::binary) << "abc\r\ndef";

        WindowFixture f;
        f.window.openFiles({{Role::Image, image}, {Role::Plaintext, scratch->path("note.txt")}});
        QCOMPARE(f.state().strImagePath, image);
        QCOMPARE(f.state().strCipherPath, scratch->path("seab.bmp"));
        QCOMPARE(f.plaintextBytes(), std::string("abc\r\ndef"));
        QCOMPARE(f.state().strPayload, std::string("ABC\r\nDEF"));
        QCOMPARE(f.shown("picPlaintext").pixel(3, 2) & 0xFFFFFFu, swapRb(imageColours[11]));

        f.window.openFiles({{Role::Cipher, cipher}});
        QCOMPARE(f.state().strCipherPath, cipher);
        QCOMPARE(f.state().strImagePath, image);
        QCOMPARE(f.shown("picCipher").pixel(4, 1) & 0xFFFFFFu, swapRb(cipherColours[9]));
        QVERIFY(f.dialogs.messages.empty());
        QVERIFY(f.dialogs.choices.empty());
    }

    // A file that cannot be opened gives what the menu gives for it, and leaves the same state.
    void failuresMatchTheMenu_data() {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("name");
        QTest::newRow("missing image") << int(Role::Image) << "OpenImageFile"
                                       << "gone.bmp";
        QTest::newRow("image that is text") << int(Role::Image) << "OpenImageFile"
                                            << "note.txt";
        QTest::newRow("missing text") << int(Role::Plaintext) << "mnuOpenPlaintext"
                                      << "gone.txt";
        QTest::newRow("text that is a folder") << int(Role::Plaintext) << "mnuOpenPlaintext"
                                               << "folder";
        QTest::newRow("missing cipher image") << int(Role::Cipher) << "mnuOpenCipherImage"
                                              << "gone.bmp";
    }
    void failuresMatchTheMenu() {
        QFETCH(int, role);
        QFETCH(QString, action);
        QFETCH(QString, name);
        std::ofstream(scratch->path("note.txt"), std::ios::binary) << "not a picture";
        std::filesystem::create_directory(scratch->path("folder"));
        const std::string path = scratch->path(name.toStdString());

        WindowFixture byMenu;
        QTest::keyClicks(byMenu.plaintext(), QStringLiteral("typed"));
        byMenu.choose(action.toLatin1().constData(), path);
        WindowFixture byArgument;
        QTest::keyClicks(byArgument.plaintext(), QStringLiteral("typed"));
        byArgument.window.openFiles({{static_cast<Role>(role), path}});

        QCOMPARE(byArgument.dialogs.messages.size(), std::size_t{1});
        QCOMPARE(byMenu.dialogs.messages.size(), std::size_t{1});
        QCOMPARE(byArgument.dialogs.messages[0].text, byMenu.dialogs.messages[0].text);
        QCOMPARE(byArgument.dialogs.messages[0].title, byMenu.dialogs.messages[0].title);
        QCOMPARE(byArgument.dialogs.messages[0].style, byMenu.dialogs.messages[0].style);
        QVERIFY(byArgument.dialogs.messages[0].text.rfind(path + ": ", 0) == 0);
        QCOMPARE(byArgument.state().strImagePath, byMenu.state().strImagePath);
        QCOMPARE(byArgument.state().strCipherPath, byMenu.state().strCipherPath);
        QCOMPARE(byArgument.plaintextBytes(), byMenu.plaintextBytes());
    }

private:
    // QImage pixels are 0xAARRGGBB; colours are 0x00BBGGRR.
    static unsigned swapRb(ColorRef c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }

    std::unique_ptr<TempDir> scratch;
};

QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
