/*
 * Sends hand-made drag events to the window's widgets and checks both the answers and what the
 * window holds afterwards. A test builds the QMimeData, finds the widget a real drag would land
 * on, and sends enter, move and drop in that order, each answer feeding the next. Drops that open
 * a file are compared with a second window led through the menu, refused ones with a snapshot of
 * the same window taken before the drag. The scratch folder and the window are made anew for each
 * data row, so rows share no state.
 */
#include "carrier_fixtures.h"
#include "cipher/text_case.h"
#include "temp_dir.h"
#include "window_fixture.h"

#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

using namespace mirelith;
using mirelith::testing::TempDir;
using mirelith::testing::WindowFixture;

namespace {

constexpr Qt::DropActions kFileManagerActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

// Where a drag lands: a text box's drags go to its viewport.
QWidget* dropTarget(const WindowFixture& f, const QString& name) {
    QWidget* widget = f.find<QWidget>(name.toLatin1().constData());
    if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) {
        return box->viewport();
    }
    return widget;
}

// False is the starting value, so a stage that has not been answered counts as refused.
struct Answers {
    bool enter = false;
    bool move = false;
    bool drop = false;
};

// The parts of a drag as the window system delivers them. Qt hands a move or a drop only to a
// widget that took the drag's enter; a move arrives with the answer the last one had.
bool enterDrag(QWidget* target, const QMimeData& data, Qt::DropActions actions = kFileManagerActions) {
    QDragEnterEvent enter(target->rect().center(), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    return enter.isAccepted();
}
// The move's and the drop's answers; then what the drop left queued runs.
std::pair<bool, bool> moveAndDrop(QWidget* target, const QMimeData& data, bool lastAnswer,
                                  Qt::DropActions actions = kFileManagerActions) {
    const QPoint at = target->rect().center();
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    // If the enter was refused, Qt passes the move to no widget and the false set here stays. If
    // it was taken, the true stays unless the widget refuses this move itself.
    move.setAccepted(lastAnswer);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    // Being accepted is not enough: a drop that ends as a move tells the source it may delete its
    // file, so the action has to be Copy.
    const bool dropped = drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    QCoreApplication::processEvents();
    return {move.isAccepted(), dropped};
}
Answers dragAndDrop(QWidget* target, const QMimeData& data, Qt::DropActions actions = kFileManagerActions) {
    Answers answers;
    answers.enter = enterDrag(target, data, actions);
    std::tie(answers.move, answers.drop) = moveAndDrop(target, data, answers.enter, actions);
    return answers;
}

// Everything a drop could change that a person sees or a command reads.
struct Seen {
    std::string plaintext, ciphertext, key, imagePath, cipherPath, payload;
    std::vector<std::string> messages;
    QImage plaintextPicture, cipherPicture;
    // Compares member by member, the pictures by content, so one pixel of another colour makes two
    // snapshots differ.
    bool operator==(const Seen&) const = default;
};

Seen seen(const WindowFixture& f) {
    // The values follow the declaration order of Seen's fields, and the empty braces hold the
    // place of messages, which the loop below fills. A field added to the struct needs its value
    // at the same place here.
    Seen s{f.plaintextBytes(),      f.ciphertextBytes(),  f.keyBytes(), f.state().strImagePath,
           f.state().strCipherPath, f.state().strPayload, {},           f.shown("picPlaintext"),
           f.shown("picCipher")};
    for (const auto& m : f.dialogs.messages) {
        s.messages.push_back(m.title + " | " + m.text + " | " + styleName(m.style));
    }
    return s;
}

// Gives the text fields for a failure report. The pictures are left out, so two descriptions that
// read the same mean that a picture differs.
QString describe(const Seen& s) {
    // One arg call takes all six values and fills the markers in a single pass; chained calls
    // would take a %1 inside a path or a text for a marker.
    QString text = QStringLiteral("plaintext '%1' ciphertext '%2' key '%3' image '%4' cipher '%5' payload '%6'")
                       .arg(QString::fromStdString(s.plaintext), QString::fromStdString(s.ciphertext),
                            QString::fromStdString(s.key), QString::fromStdString(s.imagePath),
                            QString::fromStdString(s.cipherPath), QString::fromStdString(s.payload));
    for (const std::string& m : s.messages) {
        text += QStringLiteral("; message ") + QString::fromStdString(m);
    }
    return text;
}

// A macro, since QVERIFY2 ends a test by returning from the function it stands in, and in a helper
// it would leave only the helper. The arguments appear more than once, so pass expressions without
// side effects.
#define COMPARE_SEEN(actual, expected)                                                                                 \
    QVERIFY2((actual) == (expected),                                                                                   \
             qPrintable(describe(actual) + QStringLiteral("\n   expected ") + describe(expected)))

} // namespace

// QtTest finds the rows of a test in the slot of the same name plus _data, then calls init, the
// test and cleanup once for each row.
class FileDropTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        scratch = std::make_unique<TempDir>();
        testing::writeBmp24(path("sea.bmp"), 20, 20, testing::noisyColours(20, 20));
        // Another size than sea.bmp, so where the file system tells the two names apart, opening
        // the wrong one shows in the picture.
        testing::writeBmp24(path("SEA.BMP"), 7, 5, testing::noisyColours(7, 5, 3));
        testing::writeBmp24(path("other.bmp"), 3, 3, testing::noisyColours(3, 3, 9));
        std::ofstream(path("junk.bmp")) << "not a picture";
        std::ofstream(path("note.txt")) << "Dropped note\r\nline two";
        std::ofstream(path("other.txt")) << "other text";
        std::ofstream(path("notes")) << "a text with no extension";
        std::filesystem::create_directory(path("folder.bmp"));
        f = std::make_unique<WindowFixture>();
        // Gives the plaintext box something to lose, so an insertion and a replacement both show
        // in a snapshot. The payload becomes the same text in capitals, TYPED.
        QTest::keyClicks(f->plaintext(), QStringLiteral("typed"));
    }
    void cleanup() {
        // The window goes first, since its state can hold paths into the scratch folder.
        f.reset();
        scratch.reset();
    }

    // The drop runs the menu item's steps for the file, failures and their message boxes too.
    void opensAsTheMenuOpensTheChosenFile_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("menuItem");
        QTest::newRow("picture on Plaintext Image") << "picPlaintext"
                                                    << "sea.bmp"
                                                    << "OpenImageFile";
        QTest::newRow("name in capitals") << "picPlaintext"
                                          << "SEA.BMP"
                                          << "OpenImageFile";
        QTest::newRow("picture on Cipher Image") << "picCipher"
                                                 << "sea.bmp"
                                                 << "mnuOpenCipherImage";
        QTest::newRow("text on Plaintext Message") << "txtPlaintext"
                                                   << "note.txt"
                                                   << "mnuOpenPlaintext";
        // A drag is judged by the file's name, so this one has to be taken and may fail only on
        // opening. The expected result is whatever the menu item leaves and reports for the same
        // file.
        QTest::newRow("not a picture, Plaintext Image") << "picPlaintext"
                                                        << "junk.bmp"
                                                        << "OpenImageFile";
        QTest::newRow("not a picture, Cipher Image") << "picCipher"
                                                     << "junk.bmp"
                                                     << "mnuOpenCipherImage";
        QTest::newRow("folder named as a picture") << "picPlaintext"
                                                   << "folder.bmp"
                                                   << "OpenImageFile";
        // No step creates gone.txt, so the drag has to be taken although the file does not exist.
        QTest::newRow("text file gone") << "txtPlaintext"
                                        << "gone.txt"
                                        << "mnuOpenPlaintext";
    }
    void opensAsTheMenuOpensTheChosenFile() {
        QFETCH(QString, target);
        QFETCH(QString, file);
        QFETCH(QString, menuItem);
        const Seen before = seen(*f);
        // The model to match: a second window with the same typed text, led through the menu to
        // the same file. Both use one scratch folder, so their paths can be equal.
        WindowFixture chosen;
        QTest::keyClicks(chosen.plaintext(), QStringLiteral("typed"));
        chosen.choose(menuItem.toLatin1().constData(), path(file.toStdString()));

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path(file.toStdString())))});
        const Answers answers = dragAndDrop(dropTarget(*f, target), data);

        QVERIFY(answers.enter);
        QVERIFY(answers.move);
        QVERIFY(answers.drop);
        QVERIFY(f->dialogs.choices.empty());
        COMPARE_SEEN(seen(*f), seen(chosen));
        // Guards the comparison above: if neither the drop nor the menu item did anything, the two
        // windows would still match.
        QVERIFY(!(seen(*f) == before));
    }

    // No drop cursor, and nothing opened or inserted, for anything but one local file of the
    // target's kind.
    void refusesOtherDrags_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("actions");
        const int all = kFileManagerActions.toInt();
        QTest::newRow("text file on Plaintext Image") << "picPlaintext" << QStringList{"note.txt"} << "" << all;
        QTest::newRow("text file on Cipher Image") << "picCipher" << QStringList{"note.txt"} << "" << all;
        QTest::newRow("picture on Plaintext Message") << "txtPlaintext" << QStringList{"sea.bmp"} << "" << all;
        QTest::newRow("no extension on Plaintext Message") << "txtPlaintext" << QStringList{"notes"} << "" << all;
        // This row and the next two drop files on boxes that do take dragged text, as
        // takesDraggedText shows; a file must not get in by that way.
        QTest::newRow("picture on Ciphertext Message") << "txtCiphertext" << QStringList{"sea.bmp"} << "" << all;
        QTest::newRow("text file on Ciphertext Message") << "txtCiphertext" << QStringList{"note.txt"} << "" << all;
        QTest::newRow("text file on the key") << "txtKey" << QStringList{"note.txt"} << "" << all;
        QTest::newRow("two pictures") << "picPlaintext" << QStringList{"sea.bmp", "other.bmp"} << "" << all;
        QTest::newRow("two texts") << "txtPlaintext" << QStringList{"note.txt", "other.txt"} << "" << all;
        QTest::newRow("remote picture") << "picPlaintext" << QStringList{"https://example.com/sea.bmp"} << "" << all;
        QTest::newRow("remote text") << "txtPlaintext" << QStringList{"https://example.com/note.txt"} << "" << all;
        // QUrl counts a file address as local even when it names a host, so isLocalFile alone
        // would let this one through.
        QTest::newRow("picture on another host")
            << "picCipher" << QStringList{"file://server/share/sea.bmp"} << "" << all;
        QTest::newRow("text on Plaintext Image") << "picPlaintext" << QStringList{} << "hello" << all;
        // File managers add the path as text; it is not typed text either.
        QTest::newRow("file and its path, on the key") << "txtKey" << QStringList{"note.txt"} << "@" << all;
        QTest::newRow("file and its path, on Ciphertext Message")
            << "txtCiphertext" << QStringList{"note.txt"} << "@" << all;
        QTest::newRow("file and its path, wrong kind on Plaintext Message")
            << "txtPlaintext" << QStringList{"sea.bmp"} << "@" << all;
        // Copy is not offered here, so the drag is refused although file and target match.
        QTest::newRow("move only") << "picPlaintext" << QStringList{"sea.bmp"} << ""
                                   << static_cast<int>(Qt::MoveAction);
    }
    void refusesOtherDrags() {
        QFETCH(QString, target);
        QFETCH(QStringList, urls);
        QFETCH(QString, text);
        QFETCH(int, actions);
        QMimeData data;
        QList<QUrl> addresses;
        for (const QString& url : urls) {
            // A colon marks a complete address, which is parsed as it stands; a bare name such as
            // note.txt becomes the address of that file in the scratch folder.
            addresses.push_back(
                url.contains(u':') ? QUrl(url) : QUrl::fromLocalFile(QString::fromStdString(path(url.toStdString()))));
        }
        if (!addresses.isEmpty()) {
            data.setUrls(addresses);
        }
        // The marker stands for the first file's own path, known only once the scratch folder
        // exists. constFirst needs a non-empty list, so a row with this marker must name a file.
        if (text == QStringLiteral("@")) {
            text = addresses.constFirst().toLocalFile();
        }
        if (!text.isEmpty()) {
            data.setText(text);
        }
        const Seen before = seen(*f);

        const Answers answers = dragAndDrop(dropTarget(*f, target), data, Qt::DropActions::fromInt(actions));

        QVERIFY(!answers.enter);
        QVERIFY(!answers.move);
        QVERIFY(!answers.drop);
        QVERIFY(f->dialogs.choices.empty());
        // The snapshot includes the messages, so a refused drag must not raise a message box
        // either.
        COMPARE_SEEN(seen(*f), before);
    }

    // An address names bytes: "%FF" is the byte 0xFF, whatever UTF-8 makes of it, so a file
    // named as U+FFFD ("\xef\xbf\xbd") beside it is not what opens. A NUL would end the name early.
    void namesOpenByTheirBytes_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("name");      // percent-encoded, in the scratch folder
        QTest::addColumn<bool>("asUriList");    // as another program's drag carries it, or set here
        QTest::addColumn<QByteArray>("opened"); // the text, or the picture's name; "" for a refused drag
        QTest::newRow("text") << "txtPlaintext"
                              << "%FF.txt" << false << QByteArray("named");
        QTest::newRow("text, from another program") << "txtPlaintext"
                                                    << "%FF.txt" << true << QByteArray("named");
        // FE and 80 are both invalid in UTF-8. Decoding the name as text would turn each into
        // U+FFFD, which is why the decoy picture has two of them in its name.
        QTest::newRow("picture") << "picPlaintext"
                                 << "%FE%80.BMP" << false << QByteArray("\xfe\x80.BMP");
        QTest::newRow("cipher image, from another program") << "picCipher"
                                                            << "%FE%80.BMP" << true << QByteArray("\xfe\x80.BMP");
        QTest::newRow("UTF-8 and escapes") << "txtPlaintext"
                                           << "caf%C3%A9%20%25.txt" << false << QByteArray("utf-8");
        // Cut at the NUL, the name would be note.txt, which init does create, so an open would
        // succeed with the wrong file.
        QTest::newRow("NUL") << "txtPlaintext"
                             << "note.txt%00.txt" << false << QByteArray();
    }
    void namesOpenByTheirBytes() {
        QFETCH(QString, target);
        QFETCH(QString, name);
        QFETCH(bool, asUriList);
        QFETCH(QByteArray, opened);
        std::ofstream(path("\xff.txt")) << "named";
        std::ofstream(path("caf\xc3\xa9 %.txt")) << "utf-8";
        // With a decoy present, a name that went through UTF-8 opens something instead of just
        // failing, and the text read then gives it away.
        std::ofstream(path("\xef\xbf\xbd.txt")) << "decoy";
        testing::writeBmp24(path("\xfe\x80.BMP"), 4, 4, testing::noisyColours(4, 4, 2));
        testing::writeBmp24(path("\xef\xbf\xbd\xef\xbf\xbd.BMP"), 5, 5, testing::noisyColours(5, 5, 3));
        const Seen before = seen(*f);
        // QUrl encodes the folder, but the name is appended afterwards as it stands: encoding it
        // again would turn %FF into %25FF, which is another name.
        const QByteArray address =
            QUrl::fromLocalFile(QString::fromStdString(scratch->root())).toEncoded() + '/' + name.toLatin1();
        QMimeData data;
        if (asUriList) {
            data.setData(QStringLiteral("text/uri-list"), address + "\r\n");
        } else {
            data.setUrls({QUrl::fromEncoded(address)});
        }

        const Answers answers = dragAndDrop(dropTarget(*f, target), data);

        QCOMPARE(answers.drop, !opened.isEmpty());
        if (opened.isEmpty()) {
            COMPARE_SEEN(seen(*f), before);
        } else if (target == QStringLiteral("txtPlaintext")) {
            QCOMPARE(f->plaintextBytes(), opened.toStdString());
        } else {
            const std::string picture = path(opened.toStdString());
            // The state is compared as raw bytes, so the decoy's path cannot pass. The message
            // check after it rules out a path that was set although the picture failed to load.
            QCOMPARE(target == QStringLiteral("picCipher") ? f->state().strCipherPath : f->state().strImagePath,
                     picture);
            QVERIFY(f->dialogs.messages.empty());
        }
    }

    // Text dragged within or between the text boxes goes in as before.
    void takesDraggedText_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("Plaintext Message") << "txtPlaintext";
        QTest::newRow("Ciphertext Message") << "txtCiphertext";
        QTest::newRow("key") << "txtKey";
    }
    void takesDraggedText() {
        QFETCH(QString, target);
        QMimeData data;
        data.setText(QStringLiteral("zebra"));

        const Answers answers = dragAndDrop(dropTarget(*f, target), data);

        QVERIFY(answers.enter);
        QVERIFY(answers.drop);
        const std::string all = f->plaintextBytes() + "|" + f->ciphertextBytes() + "|" + f->keyBytes();
        QVERIFY2(all.find("zebra") != std::string::npos, all.c_str());
        // The payload has to follow the plaintext box whichever box took the text: dropped on the
        // key it stays TYPED, dropped on the plaintext it gains ZEBRA.
        QCOMPARE(f->state().strPayload, toUpperAscii(f->plaintextBytes()));
    }

    // While Hide runs a drag is refused, as the menu items are, whether it came in before or during.
    void refusedWhileHideRuns_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("file");
        // With true, the drag is already accepted when Hide starts, so the move and the drop have
        // to be refused on their own.
        QTest::addColumn<bool>("enteredBefore");
        QTest::newRow("Plaintext Image") << "picPlaintext"
                                         << "other.bmp" << false;
        QTest::newRow("Cipher Image") << "picCipher"
                                      << "other.bmp" << false;
        QTest::newRow("Plaintext Message") << "txtPlaintext"
                                           << "note.txt" << false;
        QTest::newRow("Plaintext Image, entered before") << "picPlaintext"
                                                         << "other.bmp" << true;
        QTest::newRow("Cipher Image, entered before") << "picCipher"
                                                      << "other.bmp" << true;
        QTest::newRow("Plaintext Message, entered before") << "txtPlaintext"
                                                           << "note.txt" << true;
    }
    void refusedWhileHideRuns() {
        QFETCH(QString, target);
        QFETCH(QString, file);
        QFETCH(bool, enteredBefore);
        f->choose("OpenImageFile", path("sea.bmp"));
        QWidget* widget = dropTarget(*f, target);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path(file.toStdString())))});
        if (enteredBefore) {
            QVERIFY(enterDrag(widget, data));
        }
        // Empty until the hook has run, which tells a refused drag from one that was never sent.
        std::optional<Answers> answers;
        // The click below returns only after Hide has finished, so the drag is sent from the event
        // pump's hook, in the middle of the command.
        f->window.eventPump().setHook([&] {
            if (answers) {
                return;
            }
            // Filled before any event is sent, so a further call of the hook, even one nested in
            // moveAndDrop's processEvents, returns at once.
            answers.emplace();
            // A drag that entered earlier gets no second enter. Its true is passed on as the last
            // answer, so the move comes in as accepted and has to be turned down.
            answers->enter = enteredBefore || enterDrag(widget, data);
            std::tie(answers->move, answers->drop) = moveAndDrop(widget, data, answers->enter);
        });

        f->click("Command1");
        QCoreApplication::processEvents();

        QVERIFY(answers);
        QCOMPARE(answers->enter, enteredBefore);
        QVERIFY(!answers->move);
        QVERIFY(!answers->drop);
        QCOMPARE(f->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(f->dialogs.messages[0].text, "HIDE COMPLETE - " + path("seab.bmp"));
        // other.bmp in either path, or the note's text in the box, would mean that the drop got
        // through.
        QCOMPARE(f->state().strImagePath, path("sea.bmp"));
        QCOMPARE(f->state().strCipherPath, path("seab.bmp"));
        QCOMPARE(f->plaintextBytes(), std::string("typed"));
        QCOMPARE(f->state().strPayload, std::string("TYPED"));
    }

private:
    std::string path(const std::string& name) const { return scratch->path(name); }

    // Declared before f, so f is destroyed first even if cleanup has not run.
    std::unique_ptr<TempDir> scratch;
    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(FileDropTest)
#include "file_drop_test.moc"
