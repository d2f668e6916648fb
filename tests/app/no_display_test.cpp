// The window program itself, run with no display at all: what needs no window (help, the
// version, usage errors) is answered before Qt looks for a display, with its exit status.
#include "child_process.h"

#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

using mirelith::testing::ChildResult;
using mirelith::testing::runProgram;
using Words = std::vector<std::string>;

// Starts the window program as a child process with its display variables unset, then checks what
// it prints and how it ends. Each check is a pair of slots: the _data one lists command lines with
// the text expected, and its namesake runs once for each row. Both checks go through
// runWithoutDisplay and compare the signal, the exit status and the two output streams. The
// metatype is what lets a word list be a column of those tables.
Q_DECLARE_METATYPE(Words)

namespace {

ChildResult runWithoutDisplay(const Words& arguments) {
    // env reads its -u options up to the program's name and hands on the words after it as they
    // are, so the arguments under test must come last. Unsetting the variables gives the same
    // result on a desktop that has a display.
    Words words{"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", MIRELITH_WINDOW};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return runProgram("/usr/bin/env", words);
}

} // namespace

class NoDisplayTest : public QObject {
    Q_OBJECT
private slots:
    // A usage error is one line on standard error and exit status 2, however it comes.
    void usageErrorsExit2_data() {
        QTest::addColumn<Words>("arguments");
        QTest::addColumn<std::string>("err");
        const std::string hint = "; use -- before file names that begin with -\n";
        QTest::newRow("unknown option") << Words{"--bogus"} << "mirelith: unknown option --bogus" + hint;
        QTest::newRow("Qt's help") << Words{"--help-all"} << "mirelith: unknown option --help-all" + hint;
        QTest::newRow("a Qt option the window does not take")
            << Words{"sea.bmp", "-reverse"} << "mirelith: unknown option -reverse" + hint;
        QTest::newRow("after a Qt option the window takes")
            << Words{"-platform", "offscreen", "-q"} << "mirelith: unknown option -q" + hint;
        // Byte 0xFF cannot occur in UTF-8. The row holds std::string, so the byte is compared as
        // it is, with no conversion to replace it.
        QTest::newRow("not UTF-8") << Words{"-\xff.txt"} << "mirelith: unknown option -\xff.txt" + hint;
        QTest::newRow("cipher without a file")
            << Words{"--cipher"} << std::string("mirelith: Missing value after '--cipher'.\n");
        QTest::newRow("Qt option without its value")
            << Words{"-style"} << std::string("mirelith: Missing value after '-style'.\n");
        QTest::newRow("two cipher images")
            << Words{"--cipher=a.bmp", "--cipher", "b.bmp"} << std::string("mirelith: --cipher may be given once\n");
    }
    void usageErrorsExit2() {
        QFETCH(Words, arguments);
        QFETCH(std::string, err);
        const ChildResult result = runWithoutDisplay(arguments);
        // Compared first, so that a child ended by a signal is reported as that and not as a wrong
        // exit status.
        QCOMPARE(result.signal, 0);
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.err, err);
        QCOMPARE(result.out, std::string());
    }

    void helpAndVersionNeedNoDisplay_data() {
        QTest::addColumn<Words>("arguments");
        QTest::addColumn<QString>("out"); // a line the output holds
        QTest::newRow("help") << Words{"--help"} << "  --cipher <FILE>";
        QTest::newRow("-h among files") << Words{"sea.bmp", "-h"} << "Usage: " MIRELITH_WINDOW " [options] [FILE...]";
        QTest::newRow("version") << Words{"--version"} << "mirelith 1.2";
        QTest::newRow("version after a Qt option") << Words{"-platform", "xcb", "-v"} << "mirelith 1.2";
    }
    void helpAndVersionNeedNoDisplay() {
        QFETCH(Words, arguments);
        QFETCH(QString, out);
        const ChildResult result = runWithoutDisplay(arguments);
        QCOMPARE(result.signal, 0);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, std::string());
        const QStringList lines = QString::fromStdString(result.out).split(u'\n');
        // Matches the start of a line, so "mirelith 1.2" would also accept "mirelith 1.2.3".
        QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.startsWith(out); }),
                 result.out.c_str());
        QVERIFY(!QString::fromStdString(result.out).contains(QLatin1String("--help-all")));
    }
};

// This main makes no QApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(NoDisplayTest)
#include "no_display_test.moc"
