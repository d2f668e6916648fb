/*
 * Checks the way from command line words to opened files. parseCommandLine sorts the words into an
 * action, files with their roles, and the options left for Qt; openFiles then takes the files and
 * acts as the matching menu items would, but gathers its refusals into one message. The parsing
 * tests need no window. Those of opening use WindowFixture, whose dialogs record messages and
 * choices, and the last one uses the real window to look at the real message box. File names are
 * handled as raw bytes all the way.
 */
#include "app/command_line.h"
#include "carrier_fixtures.h"
#include "temp_dir.h"
#include "window_fixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace mirelith;
using app::CommandLine;
using app::FileToOpen;
using mirelith::testing::TempDir;
using mirelith::testing::WindowFixture;
using Role = FileToOpen::Role;

using Words = std::vector<std::string>;

// QTest carries the values of a data row as meta types, so these types are declared at file scope
// before a column uses them.
Q_DECLARE_METATYPE(CommandLine::Action)
Q_DECLARE_METATYPE(std::vector<FileToOpen>)
Q_DECLARE_METATYPE(Words)

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    // Made anew for each data row too, so a name such as gone.txt is missing unless the test
    // itself writes it. The windows are locals of the tests and are gone before cleanup removes
    // the folder.
    void init() { scratch = std::make_unique<TempDir>(); }
    void cleanup() { scratch.reset(); }

    // Arguments are bytes, as main has them; Qt sees its options only before "--".
    void argumentsAreRead_data() {
        // The rows leave out the program name; the test puts it before both the arguments and the
        // expected Qt words.
        QTest::addColumn<Words>("arguments");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<std::vector<FileToOpen>>("files");
        QTest::addColumn<Words>("qt");
        using A = CommandLine::Action;
        using Files = std::vector<FileToOpen>;
        QTest::newRow("nothing") << Words{} << A::OpenWindow << Files{} << Words{};
        QTest::newRow("image") << Words{"sea.bmp"} << A::OpenWindow << Files{{Role::Image, "sea.bmp"}} << Words{};
        QTest::newRow("capital extension")
            << Words{"/p/SEA.BMP"} << A::OpenWindow << Files{{Role::Image, "/p/SEA.BMP"}} << Words{};
        // Only the end of the name counts: sea.bmp.txt is text, while .bmp, which is nothing but
        // the extension, is an image.
        QTest::newRow("text, any other name") << Words{"note.txt", "notes", "sea.bmp.txt", ".bmp"} << A::OpenWindow
                                              << Files{{Role::Plaintext, "note.txt"},
                                                       {Role::Plaintext, "notes"},
                                                       {Role::Plaintext, "sea.bmp.txt"},
                                                       {Role::Image, ".bmp"}}
                                              << Words{};
        // The cipher image comes last whatever its place, so an image given with it does not replace it.
        QTest::newRow("cipher after the others")
            << Words{"--cipher", "seab.bmp", "sea.bmp", "note.txt"} << A::OpenWindow
            << Files{{Role::Image, "sea.bmp"}, {Role::Plaintext, "note.txt"}, {Role::Cipher, "seab.bmp"}} << Words{};
        QTest::newRow("cipher=FILE") << Words{"--cipher=x.bmp"} << A::OpenWindow << Files{{Role::Cipher, "x.bmp"}}
                                     << Words{};
        // The word after --cipher is its value whatever it looks like, so --help here is a file
        // and prints nothing.
        QTest::newRow("a cipher image named --help")
            << Words{"--cipher", "--help"} << A::OpenWindow << Files{{Role::Cipher, "--help"}} << Words{};
        QTest::newRow("a cipher image named -style")
            << Words{"--cipher", "-style", "x.bmp"} << A::OpenWindow
            << Files{{Role::Image, "x.bmp"}, {Role::Cipher, "-style"}} << Words{};
        // The first -- ends the options and is dropped; a second one is a file name like any
        // other.
        QTest::newRow("dash names after --")
            << Words{"--", "-odd.bmp", "--help", "--"} << A::OpenWindow
            << Files{{Role::Image, "-odd.bmp"}, {Role::Plaintext, "--help"}, {Role::Plaintext, "--"}} << Words{};
        QTest::newRow("Qt's options after -- are files")
            << Words{"--", "-platform", "x.bmp", "-reverse", "-style", "y.bmp", "-display", ":9"} << A::OpenWindow
            << Files{{Role::Plaintext, "-platform"}, {Role::Image, "x.bmp"}, {Role::Plaintext, "-reverse"},
                     {Role::Plaintext, "-style"},    {Role::Image, "y.bmp"}, {Role::Plaintext, "-display"},
                     {Role::Plaintext, ":9"}}
            << Words{};
        // The same word changes its meaning at the --: --style before it goes to Qt together with
        // Fusion, while -style after it is a text file. Qt's words keep their order and their
        // spelling, with one dash or two.
        QTest::newRow("Qt's options before --")
            << Words{"-platform", "offscreen", "sea.bmp", "--style", "Fusion", "-display", ":9", "--", "-style", "x"}
            << A::OpenWindow << Files{{Role::Image, "sea.bmp"}, {Role::Plaintext, "-style"}, {Role::Plaintext, "x"}}
            << Words{"-platform", "offscreen", "--style", "Fusion", "-display", ":9"};
        QTest::newRow("non-ASCII name") << Words{"m\xc3\xa9r.bmp"} << A::OpenWindow
                                        << Files{{Role::Image, "m\xc3\xa9r.bmp"}} << Words{};
        // Not UTF-8: the bytes stay as they are, not U+FFFD ("\xef\xbf\xbd").
        QTest::newRow("name that is not UTF-8")
            << Words{"\xff.txt", "--cipher=\xfe\x80.bmp", "\xe9t\xe9.BMP"} << A::OpenWindow
            << Files{{Role::Plaintext, "\xff.txt"}, {Role::Image, "\xe9t\xe9.BMP"}, {Role::Cipher, "\xfe\x80.bmp"}}
            << Words{};
        QTest::newRow("help") << Words{"--help"} << A::PrintHelp << Files{} << Words{};
        // Help wins over a file given before it, and the file list comes back empty.
        QTest::newRow("-h with files") << Words{"sea.bmp", "-h"} << A::PrintHelp << Files{} << Words{};
        QTest::newRow("version") << Words{"--version"} << A::PrintVersion << Files{} << Words{};
        QTest::newRow("version after a Qt option")
            << Words{"-platform", "xcb", "-v"} << A::PrintVersion << Files{} << Words{"-platform", "xcb"};
        QTest::newRow("version after --")
            << Words{"--", "--version"} << A::OpenWindow << Files{{Role::Plaintext, "--version"}} << Words{};
        QTest::newRow("unknown option") << Words{"--bogus"} << A::UsageError << Files{} << Words{};
        QTest::newRow("Qt's help, which is not the window's")
            << Words{"--help-all"} << A::UsageError << Files{} << Words{};
        // -reverse was accepted as a file name after --; here, before any --, it is refused, as
        // only some of Qt's options are passed on.
        QTest::newRow("a Qt option the window does not take")
            << Words{"-reverse"} << A::UsageError << Files{} << Words{};
        QTest::newRow("cipher without a file") << Words{"--cipher"} << A::UsageError << Files{} << Words{};
        QTest::newRow("two cipher images")
            << Words{"--cipher", "a.bmp", "--cipher", "b.bmp"} << A::UsageError << Files{} << Words{};
    }
    void argumentsAreRead() {
        QFETCH(Words, arguments);
        QFETCH(CommandLine::Action, action);
        QFETCH(std::vector<FileToOpen>, files);
        QFETCH(Words, qt);
        // The Qt words begin with the program name as well, since Qt expects an argument list
        // shaped like main's.
        arguments.insert(arguments.begin(), "/usr/bin/mirelith");
        qt.insert(qt.begin(), "/usr/bin/mirelith");
        const CommandLine commandLine = app::parseCommandLine(arguments);
        QCOMPARE(commandLine.action, action);
        QCOMPARE(commandLine.files, files);
        // Only an opened window needs Qt's words. The other actions print something instead, so
        // they must bring a text.
        if (action == CommandLine::Action::OpenWindow) {
            QCOMPARE(commandLine.qtArguments, qt);
        } else {
            QVERIFY(!commandLine.text.empty());
        }
    }

    void helpAndVersionSay() {
        const CommandLine help = app::parseCommandLine({"mirelith", "--help"});
        const QString text = QString::fromStdString(help.text);
        QVERIFY(text.contains(QLatin1String("--cipher <FILE>")));
        QVERIFY(text.contains(QLatin1String("-v, --version")));
        // Qt's options are not the window's to list.
        QVERIFY(!text.contains(QLatin1String("--help-all")));
        // Set before the version is asked for, as the printed line consists of this name and
        // version. The expected text spells out 1.2, so it has to change along with
        // MIRELITH_VERSION.
        QCoreApplication::setApplicationName(QStringLiteral("mirelith"));
        QCoreApplication::setApplicationVersion(QStringLiteral(MIRELITH_VERSION));
        QCOMPARE(app::parseCommandLine({"mirelith", "--version"}).text, std::string("mirelith 1.2\n"));
    }

    // An unknown option is named as it was given, byte for byte, since it may be a file name that
    // begins with a dash.
    void usageErrorsSay_data() {
        QTest::addColumn<Words>("arguments");
        QTest::addColumn<std::string>("text");
        // Added for unknown options only; a missing value or a second cipher image has nothing to
        // do with a dash in a file name.
        const std::string hint = "; use -- before file names that begin with -";
        QTest::newRow("long") << Words{"--bogus"} << "unknown option --bogus" + hint;
        // One dash would make the word a bundle of single letters, yet the message has to name the
        // whole word and not its first unknown letter.
        QTest::newRow("a file name read as short options")
            << Words{"sea.bmp", "-dash.txt"} << "unknown option -dash.txt" + hint;
        // With two unknown options the first is named, together with the value attached to it; -q
        // goes unmentioned.
        QTest::newRow("with a value") << Words{"--bogus=x.bmp", "-q"} << "unknown option --bogus=x.bmp" + hint;
        // The known h does not save the word: the unknown q turns it into a usage error, not a
        // request for help.
        QTest::newRow("known short options with an unknown one") << Words{"-hq"} << "unknown option -hq" + hint;
        QTest::newRow("not UTF-8") << Words{"-\xff.txt"} << "unknown option -\xff.txt" + hint;
        QTest::newRow("Qt's help") << Words{"--help-all"} << "unknown option --help-all" + hint;
        // -x.bmp is taken as the value of --cipher, which leaves -y.bmp as the first unknown
        // option.
        QTest::newRow("after a cipher image that begins with a dash")
            << Words{"--cipher", "-x.bmp", "-y.bmp"} << "unknown option -y.bmp" + hint;
        // The conversion is needed because QTest stores a bare literal as a QString, which does
        // not match this std::string column; the rows above get the right type from adding hint.
        QTest::newRow("cipher without a file") << Words{"--cipher"} << std::string("Missing value after '--cipher'.");
        QTest::newRow("Qt option without its value")
            << Words{"sea.bmp", "-platform"} << std::string("Missing value after '-platform'.");
        QTest::newRow("two cipher images")
            << Words{"--cipher=a.bmp", "--cipher", "b.bmp"} << std::string("--cipher may be given once");
    }
    void usageErrorsSay() {
        QFETCH(Words, arguments);
        QFETCH(std::string, text);
        arguments.insert(arguments.begin(), "mirelith");
        const CommandLine commandLine = app::parseCommandLine(arguments);
        QCOMPARE(commandLine.action, CommandLine::Action::UsageError);
        QCOMPARE(commandLine.text, text);
    }

    void filesOpenAsTheirMenuItemsWould() {
        const std::string image = scratch->path("sea.bmp");
        const std::string cipher = scratch->path("other.bmp");
        const std::vector<ColorRef> imageColours = testing::noisyColours(4, 3, 1);
        // Another size and another seed than the image's, so the two pictures cannot be mistaken
        // for each other in the checks.
        const std::vector<ColorRef> cipherColours = testing::noisyColours(5, 2, 2);
        testing::writeBmp24(image, 4, 3, imageColours);
        testing::writeBmp24(cipher, 5, 2, cipherColours);
        std::ofstream(scratch->path("note.txt"), std::ios::binary) << "abc\r\ndef";

        WindowFixture f;
        f.window.openFiles({{Role::Image, image}, {Role::Plaintext, scratch->path("note.txt")}});
        QCOMPARE(f.state().strImagePath, image);
        QCOMPARE(f.state().strCipherPath, scratch->path("seab.bmp"));
        QCOMPARE(f.plaintextBytes(), std::string("abc\r\ndef"));
        // The payload is the text in capitals with its line break kept, so opening by argument
        // must also do what follows a change of the plaintext box.
        QCOMPARE(f.state().strPayload, std::string("ABC\r\nDEF"));
        // Row 2, column 3 of a picture 4 wide is colour 2 * 4 + 3 = 11, the last of twelve. The
        // mask drops the alpha byte, which a ColorRef does not have.
        QCOMPARE(f.shown("picPlaintext").pixel(3, 2) & 0xFFFFFFu, swapRb(imageColours[11]));

        f.window.openFiles({{Role::Cipher, cipher}});
        // The cipher image replaces the path seab.bmp that came with the image, but leaves the
        // image's own path alone.
        QCOMPARE(f.state().strCipherPath, cipher);
        QCOMPARE(f.state().strImagePath, image);
        // Here the last pixel is 1 * 5 + 4 = 9 in a picture 5 wide.
        QCOMPARE(f.shown("picCipher").pixel(4, 1) & 0xFFFFFFu, swapRb(cipherColours[9]));
        QVERIFY(f.dialogs.messages.empty());
        // The paths are already known, so no file dialog may have been asked.
        QVERIFY(f.dialogs.choices.empty());
    }

    // A file that cannot be opened gives what the menu gives for it, and leaves the same state.
    void failuresMatchTheMenu_data() {
        // The role travels as a plain int, which QTest knows without a declaration, and is cast
        // back where the file is opened.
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
        // Both the text file and the folder are made for each row, though a row needs one of them
        // at most; the gone names are never made.
        std::ofstream(scratch->path("note.txt"), std::ios::binary) << "not a picture";
        std::filesystem::create_directory(scratch->path("folder"));
        const std::string path = scratch->path(name.toStdString());

        // Two windows start from the same typed text and are given the same path by different
        // ways. They are compared with each other, so a change to the wording of a message needs
        // no change here.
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
        // rfind with position 0 tests for a beginning. It makes sure that the message names the
        // file, which two equal messages alone would not prove.
        QVERIFY(byArgument.dialogs.messages[0].text.rfind(path + ": ", 0) == 0);
        QCOMPARE(byArgument.state().strImagePath, byMenu.state().strImagePath);
        QCOMPARE(byArgument.state().strCipherPath, byMenu.state().strCipherPath);
        QCOMPARE(byArgument.plaintextBytes(), byMenu.plaintextBytes());
    }

    // Names that are not UTF-8 open by their bytes, not by the look-alike that decoding them would give.
    void namesOpenByTheirBytes() {
        std::ofstream(scratch->path("\xff.txt"), std::ios::binary) << "the named text";
        // These three bytes are U+FFFD in UTF-8, what a decoder puts in place of the stray \xff. A
        // name that went through such a decoding would open this file instead of failing, and the
        // text would give it away.
        std::ofstream(scratch->path("\xef\xbf\xbd.txt"), std::ios::binary) << "decoy";
        const std::vector<ColorRef> colours = testing::noisyColours(3, 2, 4);
        testing::writeBmp24(scratch->path("\xfe.bmp"), 3, 2, colours);
        testing::writeBmp24(scratch->path("\xef\xbf\xbd.bmp"), 3, 2, testing::noisyColours(3, 2, 5));

        WindowFixture f;
        f.window.openFiles(
            app::parseCommandLine({"mirelith", scratch->path("\xff.txt"), scratch->path("\xfe.bmp")}).files);
        QVERIFY(f.dialogs.messages.empty());
        QCOMPARE(f.plaintextBytes(), std::string("the named text"));
        QCOMPARE(f.state().strImagePath, scratch->path("\xfe.bmp"));
        // The literal is split because b is a hex digit: written in one piece, the escape would
        // run on and take it in.
        QCOMPARE(f.state().strCipherPath, scratch->path("\xfe"
                                                        "b.bmp"));
        // The last of six pixels, 1 * 3 + 2 = 5. The decoy picture has the same size but another
        // seed, so its colours tell the two apart.
        QCOMPARE(f.shown("picPlaintext").pixel(2, 1) & 0xFFFFFFu, swapRb(colours[5]));
    }

    // However many files are refused, one box tells of them once all were tried, naming at most
    // ten; the files that open still open.
    void refusalsComeInOneBox_data() {
        QTest::addColumn<Words>("names"); // in the scratch folder, but for options
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("lines"); // "@name" is "<path of name>: No such file or directory"
        // A single refusal is shown without the counting line and under the title of its own menu
        // item.
        QTest::newRow("one") << Words{"gone.txt"} << "Open Plaintext File" << QStringList{"@gone.txt"};
        // Refusals of one kind keep that kind's title; the next row mixes kinds and gets the
        // program's name instead.
        QTest::newRow("two pictures") << Words{"a.bmp", "b.bmp"} << "Open Image File"
                                      << QStringList{"2 files could not be opened:", "@a.bmp", "@b.bmp"};
        // The lines follow the order in which files are opened, not that of the arguments: c.bmp
        // is given before gone.txt but comes last, as the cipher image does.
        QTest::newRow("of each kind, among files that open")
            << Words{"gone.bmp", "sea.bmp", "--cipher", "c.bmp", "note.txt", "gone.txt"} << "Mirelith"
            << QStringList{"3 files could not be opened:", "@gone.bmp", "@gone.txt", "@c.bmp"};
        Words eleven;
        QStringList elevenLines{"11 files could not be opened:"};
        for (int i = 0; i < 11; ++i) {
            eleven.push_back(std::to_string(i) + ".txt");
            // Ten names, 0.txt to 9.txt, are listed; 10.txt is only counted, in the closing "and 1
            // more".
            if (i < 10) {
                elevenLines << QStringLiteral("@%1.txt").arg(i);
            }
        }
        QTest::newRow("eleven") << eleven << "Open Plaintext File" << (elevenLines << "and 1 more");
    }
    void refusalsComeInOneBox() {
        QFETCH(Words, names);
        QFETCH(QString, title);
        QFETCH(QStringList, lines);
        testing::writeBmp24(scratch->path("sea.bmp"), 4, 3, testing::noisyColours(4, 3, 1));
        std::ofstream(scratch->path("note.txt"), std::ios::binary) << "kept";
        Words arguments{"mirelith"};
        for (const std::string& name : names) {
            // Options pass unchanged while other words become paths in the scratch folder, so
            // "--cipher", "c.bmp" still reads as an option and its file.
            arguments.push_back(name.rfind("--", 0) == 0 ? name : scratch->path(name));
        }
        QStringList expected;
        for (const QString& line : lines) {
            expected << (line.startsWith(u'@') ? QString::fromStdString(scratch->path(line.mid(1).toStdString())) +
                                                     QStringLiteral(": No such file or directory")
                                               : line);
        }

        WindowFixture f;
        f.window.openFiles(app::parseCommandLine(arguments).files);
        QCOMPARE(f.dialogs.messages.size(), std::size_t{1});
        // Comparing whole lists also catches a surplus line, a missing one or a change of order.
        QCOMPARE(QString::fromStdString(f.dialogs.messages[0].text).split(u'\n'), expected);
        QCOMPARE(QString::fromStdString(f.dialogs.messages[0].title), title);
        QCOMPARE(f.dialogs.messages[0].style, MessageStyle::Error);
        // Only the mixed row has a picture that opens. Opening it sets the cipher path to
        // seab.bmp, and the cipher image tried after it leaves its own path there even though it
        // was refused.
        if (std::find(names.begin(), names.end(), "sea.bmp") != names.end()) {
            QCOMPARE(f.state().strImagePath, scratch->path("sea.bmp"));
            QCOMPARE(f.state().strCipherPath, scratch->path("c.bmp"));
        }
    }

    void tenThousandRefusalsComeInOneBox() {
        Words arguments{"mirelith"};
        for (int i = 0; i < 10000; ++i) {
            arguments.push_back("/nonexistent/" + std::to_string(i));
        }
        WindowFixture f;
        f.window.openFiles(app::parseCommandLine(arguments).files);
        QCOMPARE(f.dialogs.messages.size(), std::size_t{1});
        const QStringList lines = QString::fromStdString(f.dialogs.messages[0].text).split(u'\n');
        // One heading, ten names and one closing line make twelve, however many files are refused.
        QCOMPARE(lines.size(), 12);
        QCOMPARE(lines.front(), QStringLiteral("10000 files could not be opened:"));
        QCOMPARE(lines[10], QStringLiteral("/nonexistent/9: No such file or directory"));
        QCOMPARE(lines.back(), QStringLiteral("and 9990 more"));
    }

    // The window's own box stands over it without holding it: nothing is modal, so the window
    // system's close reaches the window, and openFiles returns with the box up.
    void theBoxLeavesTheWindowFree() {
        // The real window and not the fixture, whose recorded messages would never put a box on
        // the screen.
        app::FrmMirelith window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A modal box would hold openFiles up; this closes any, and counts them.
        int modalBoxes = 0;
        // A modal box would run its own event loop inside openFiles, and this timer fires there
        // too. Closing the box lets the test go on and fail by the count, where it would otherwise
        // hang.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++modalBoxes;
                modal->close();
            }
        });
        closer.start(10);

        window.openFiles(app::parseCommandLine({"mirelith", scratch->path("a.txt"), scratch->path("b.bmp")}).files);
        QList<QMessageBox*> boxes;
        // The list is fetched again at each try, since the box may appear only after openFiles has
        // returned and events are handled.
        QTRY_VERIFY((boxes = visibleBoxes()).size() == 1);
        closer.stop();
        QCOMPARE(modalBoxes, 0);
        QCOMPARE(boxes[0]->windowModality(), Qt::NonModal);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(boxes[0]->parentWidget(), &window);
        // Plain text shows a file name as it is, even one that holds something like markup.
        QCOMPARE(boxes[0]->textFormat(), Qt::PlainText);
        QCOMPARE(boxes[0]->icon(), QMessageBox::Critical);
        QCOMPARE(boxes[0]->windowTitle(), QStringLiteral("Mirelith"));
        QCOMPARE(boxes[0]->text().section(u'\n', 0, 0), QStringLiteral("2 files could not be opened:"));
        // Gone once closed.
        QPointer<QMessageBox> box = boxes[0];
        box->close();
        // The pointer turns null when the box is deleted, not merely hidden. Deletion may wait for
        // the event loop, hence the repeated check.
        QTRY_VERIFY(box.isNull());
    }

private:
    // A box with a parent is still a window of its own, so it is found among the top-level
    // widgets; hidden ones are passed over.
    static QList<QMessageBox*> visibleBoxes() {
        QList<QMessageBox*> boxes;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                boxes << box;
            }
        }
        return boxes;
    }

    // QImage pixels are 0xAARRGGBB; colours are 0x00BBGGRR.
    static unsigned swapRb(ColorRef c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }

    std::unique_ptr<TempDir> scratch;
};

QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
