/*
 * Drives the plaintext, ciphertext and key boxes with simulated keys, clipboard pastes and button
 * clicks, then compares their text and the command state with exact expected values. A change of
 * the plaintext box sets the payload to its text in capitals; Encrypt sets the payload to the
 * ciphertext until the next such change. Texts with lone LF or CR, and very long ones, are loaded
 * through app::TextBox. A new window is built for each test and data row, but the clipboard
 * outlives it, so a test that pastes fills the clipboard first.
 */
#include "app/text_box.h"
#include "window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextCursor>

#include <memory>

using namespace mirelith;
using mirelith::testing::WindowFixture;

class TextBoxesTest : public QObject {
    Q_OBJECT
private slots:
    void init() { f = std::make_unique<WindowFixture>(); }
    void cleanup() { f.reset(); }

    // A row lists the payload after each key, so payloads needs one entry for each character of
    // typed.
    void typingTracksPayload_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("payloads");
        QTest::newRow("abc") << "abc" << QStringList{"A", "AB", "ABC"};
        QTest::newRow("digits, blank, punctuation")
            << "12 ab!" << QStringList{"1", "12", "12 ", "12 A", "12 AB", "12 AB!"};
        QTest::newRow("capitals stay") << "aZ" << QStringList{"A", "AZ"};
        // The bytes C3 A9 are UTF-8 for é. It stays é in the payload, not É, while the x after it
        // becomes X.
        QTest::newRow("only ASCII letters change")
            << QString::fromUtf8("\xC3\xA9x") << QStringList{QStringLiteral("\u00E9"), QStringLiteral("\u00E9X")};
        QTest::newRow("outside the code page is ?") << QStringLiteral("\u0416a") << QStringList{"?", "?A"};
    }
    void typingTracksPayload() {
        QFETCH(QString, typed);
        QFETCH(QStringList, payloads);
        for (int i = 0; i < typed.size(); ++i) {
            WindowFixture::type(f->plaintext(), typed.mid(i, 1));
            QCOMPARE(QString::fromLatin1(f->state().strPayload), payloads[i]);
        }
    }

    void deletingTextShrinksPayload() {
        QTest::keyClicks(f->plaintext(), QStringLiteral("abc"));
        QStringList payloads;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(f->plaintext(), Qt::Key_Backspace);
            payloads << QString::fromStdString(f->state().strPayload);
        }
        // The last entry shows that emptying the box empties the payload too, rather than leaving
        // the A behind.
        QCOMPARE(payloads, QStringList({"AB", "A", ""}));
    }

    void typedLineBreakIsCrLfInPayload() {
        QTest::keyClicks(f->plaintext(), QStringLiteral("ab"));
        QTest::keyClick(f->plaintext(), Qt::Key_Return);
        QTest::keyClicks(f->plaintext(), QStringLiteral("c"));
        QCOMPARE(f->state().strPayload, std::string("AB\r\nC"));
    }

    // A loaded text keeps each lone LF and CR through edits elsewhere; what the user adds is
    // CR LF, beside them as well.
    void editsKeepTheBreaksTheyDoNotTouch_data() {
        QTest::addColumn<int>("position"); // in "one¶two¶three": 3 before the LF, 7 before the CR
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("typed at the end") << 13 << "x" << QByteArray("one\ntwo\rthreex");
        QTest::newRow("typed in the middle") << 5 << "x" << QByteArray("one\ntxwo\rthree");
        QTest::newRow("Enter at the end") << 13 << "Enter" << QByteArray("one\ntwo\rthree\r\n");
        // The new CR LF goes in front of the kept LF, which gives CR LF LF; Enter one place
        // further on gives LF CR LF.
        QTest::newRow("Enter before the LF") << 3 << "Enter" << QByteArray("one\r\n\ntwo\rthree");
        QTest::newRow("Enter after the LF") << 4 << "Enter" << QByteArray("one\n\r\ntwo\rthree");
        QTest::newRow("Enter before the CR") << 7 << "Enter" << QByteArray("one\ntwo\r\n\rthree");
        QTest::newRow("Backspace over the LF") << 4 << "Backspace" << QByteArray("onetwo\rthree");
        QTest::newRow("Delete over the CR") << 7 << "Delete" << QByteArray("one\ntwothree");
        // The clipboard holds "a\nb", and its LF is stored as CR LF, the same as a break typed
        // with Enter.
        QTest::newRow("pasted LF") << 13 << "paste" << QByteArray("one\ntwo\rthreea\r\nb");
        QTest::newRow("pasted over both") << 0 << "select all, paste" << QByteArray("a\r\nb");
        // Backspace at 4 removes the LF. Undo puts the line break back but not which kind it was,
        // so it comes out as CR LF; the CR further on was not touched and stays.
        QTest::newRow("Undo brings a break back as CR LF") << 4 << "Backspace, Undo" << QByteArray("one\r\ntwo\rthree");
    }
    void editsKeepTheBreaksTheyDoNotTouch() {
        QFETCH(int, position);
        QFETCH(QString, action);
        QFETCH(QByteArray, bytes);
        QPlainTextEdit* box = f->plaintext();
        app::TextBox(box).setText("one\ntwo\rthree");
        QTextCursor cursor = box->textCursor();
        cursor.setPosition(position);
        box->setTextCursor(cursor);
        QApplication::clipboard()->setText(QStringLiteral("a\nb"));
        // Steps are parted by a comma and a blank and run in order: "select all, paste" is Ctrl+A,
        // then Ctrl+V. A step with no name below is typed as it stands.
        for (const QString& step : action.split(QStringLiteral(", "))) {
            if (step == "Enter") {
                QTest::keyClick(box, Qt::Key_Return);
            } else if (step == "Backspace") {
                QTest::keyClick(box, Qt::Key_Backspace);
            } else if (step == "Delete") {
                QTest::keyClick(box, Qt::Key_Delete);
            } else if (step == "Undo") {
                QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
            } else if (step == "select all") {
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            } else if (step == "paste") {
                QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            } else {
                QTest::keyClicks(box, step);
            }
        }
        QCOMPARE(QByteArray::fromStdString(f->plaintextBytes()), bytes);
        QCOMPARE(QByteArray::fromStdString(f->state().strPayload), bytes.toUpper());
    }

    void encryptSetsPayloadToCiphertext() {
        QTest::keyClicks(f->plaintext(), QStringLiteral("hello"));
        QTest::keyClicks(f->key(), QStringLiteral("zebra"));
        f->click("btnEncrypt");
        // The alphabet is the key in capitals followed by the letters it does not use, in their
        // usual order.
        QCOMPARE(f->keyBytes(), std::string("ZEBRACDFGHIJKLMNOPQSTUVWXY"));
        QCOMPARE(f->state().strKeyAlphabet, std::string("ZEBRACDFGHIJKLMNOPQSTUVWXY"));
        // A letter is replaced by the one at its place in the alphabet, counting from 0: H is 7
        // and gives F, E is 4 and gives A, L is 11 and gives J, O is 14 and gives M.
        QCOMPARE(f->ciphertextBytes(), std::string("FAJJM"));
        QCOMPARE(f->state().strPayload, std::string("FAJJM"));
        QCOMPARE(f->plaintextBytes(), std::string("hello"));

        // The next change of the plaintext box makes the payload the plaintext again.
        QTest::keyClicks(f->plaintext(), QStringLiteral("x"));
        QCOMPARE(f->state().strPayload, std::string("HELLOX"));
    }

    void decryptWritesPlaintextOnce() {
        QTest::keyClicks(f->key(), QStringLiteral("zebra"));
        QTest::keyClicks(f->ciphertext(), QStringLiteral("FAJJM, 12"));
        int changes = 0;
        connect(f->plaintext(), &QPlainTextEdit::textChanged, this, [&] { ++changes; });
        f->click("btnDecrypt");
        // The counter is connected after the typing, so it sees only what Decrypt does. One change
        // means the result is written in one go, not cleared first or written in parts.
        QCOMPARE(changes, 1);
        // Decrypt goes the other way, from F at place 7 to h, and writes small letters; the comma,
        // blank and digits are not in the alphabet and pass through.
        QCOMPARE(f->plaintextBytes(), std::string("hello, 12"));
        QCOMPARE(f->state().strPayload, std::string("HELLO, 12"));
        QCOMPARE(f->keyBytes(), std::string("ZEBRACDFGHIJKLMNOPQSTUVWXY"));
        QCOMPARE(f->ciphertextBytes(), std::string("FAJJM, 12"));
    }

    void keyTakesAtMost26UserCharacters_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("kept");
        const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        QTest::newRow("26 typed") << letters << false << letters;
        QTest::newRow("27th typed refused") << letters + "Q" << false << letters;
        QTest::newRow("30 pasted cut to 26") << letters + "1234" << true << letters;
        QTest::newRow("short paste whole") << QStringLiteral("key") << true << QStringLiteral("key");
        // A one-line box takes a pasted text up to its first line break, as a key file gives its first line.
        QTest::newRow("paste ends at LF") << QStringLiteral("zebra\n") << true << QStringLiteral("zebra");
        QTest::newRow("paste ends at CR LF") << QStringLiteral("ab\r\ncd") << true << QStringLiteral("ab");
        QTest::newRow("paste ends at a lone CR") << QStringLiteral("ab\rcd\n") << true << QStringLiteral("ab");
        QTest::newRow("paste of a line break alone") << QStringLiteral("\nzebra") << true << QString();
        // Both rules apply: 30 characters come before the break, and the limit keeps 26 of them.
        QTest::newRow("first line then the limit") << letters + "1234\nmore" << true << letters;
    }
    void keyTakesAtMost26UserCharacters() {
        QFETCH(QString, input);
        QFETCH(bool, paste);
        QFETCH(QString, kept);
        if (paste) {
            QApplication::clipboard()->setText(input);
            QTest::keyClick(f->key(), Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(f->key(), input);
        }
        QCOMPARE(f->key()->text(), kept);
    }

    // Non-letters in the key lengthen the alphabet past 26; the command's text is kept whole.
    void encryptWritesLongAlphabetWhole() {
        QTest::keyClicks(f->key(), QStringLiteral("12345 zebra"));
        f->click("btnEncrypt");
        // The five digits and the blank come before the 26 letters, 32 characters in all. The
        // limit of 26 binds what the user enters, not what Encrypt writes.
        const std::string alphabet = "12345 ZEBRACDFGHIJKLMNOPQSTUVWXY";
        QCOMPARE(f->keyBytes(), alphabet);
        QCOMPARE(f->state().strKeyAlphabet, alphabet);

        // Over the limit, typing adds nothing but deleting still works.
        QTest::keyClick(f->key(), Qt::Key_End);
        QTest::keyClicks(f->key(), QStringLiteral("Q"));
        QCOMPARE(f->keyBytes(), alphabet);
        QTest::keyClick(f->key(), Qt::Key_Backspace);
        QCOMPARE(f->keyBytes(), alphabet.substr(0, alphabet.size() - 1));
    }

    // As an edit box with a 26-character limit: what the user types or pastes replaces the
    // selection and is cut to what fits beside the rest; over the limit it adds nothing.
    void keyLimitHoldsOverLongerText_data() {
        QTest::addColumn<QString>("start"); // "alphabet": the 36 characters Encrypt wrote for "0123456789"
        QTest::addColumn<int>("selectFrom");
        QTest::addColumn<int>("selectLength"); // 0: the cursor at the end
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("kept");
        const QString alphabet = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        const QString long41 = QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[]^_`{|}~0123456789");
        QTest::newRow("typed at the end") << "alphabet" << 0 << 0 << "q" << false << alphabet;
        QTest::newRow("pasted at the end") << "alphabet" << 0 << 0 << "xy" << true << alphabet;
        QTest::newRow("41 pasted over all") << "alphabet" << 0 << 36 << long41 << true << long41.left(26);
        QTest::newRow("typed over all") << "alphabet" << 0 << 36 << "q" << false << "q";
        // Without the 5 selected characters 31 are left, already over 26, so the selection goes
        // and nothing of the paste comes in.
        QTest::newRow("paste over a part, rest still over 26")
            << "alphabet" << 0 << 5 << "abcdefgh" << true << alphabet.mid(5);
        // 36 less 15 leaves 21, so there is room for 5: the paste is cut to "abcde", between the
        // first 10 characters and the last 11.
        QTest::newRow("paste over a part, cut to fit")
            << "alphabet" << 10 << 15 << "abcdefghij" << true << alphabet.left(10) + "abcde" + alphabet.mid(25);
        // 36 less 10 leaves exactly 26: the selection is deleted, but there is no room for the q.
        QTest::newRow("typed over a part that leaves 26") << "alphabet" << 0 << 10 << "q" << false << alphabet.mid(10);
        QTest::newRow("typed over a part that leaves 25")
            << "alphabet" << 0 << 11 << "qr" << false << "q" + alphabet.mid(11);
        // 20 typed less 5 selected leaves 15, so 11 of the 20 pasted characters fit.
        QTest::newRow("typed text, paste over a part cut to fit")
            << "abcdefghijklmnopqrst" << 5 << 5 << long41.left(20) << true << "abcde" + long41.left(11) + "klmnopqrst";
        QTest::newRow("paste over a part ends at its line break")
            << "abcdefghijklmnopqrst" << 5 << 5 << "12\n34" << true << "abcde12klmnopqrst";
    }
    void keyLimitHoldsOverLongerText() {
        QFETCH(QString, start);
        QFETCH(int, selectFrom);
        QFETCH(int, selectLength);
        QFETCH(QString, input);
        QFETCH(bool, paste);
        QFETCH(QString, kept);
        // A key text longer than 26 cannot be typed, so Encrypt has to make it: ten digits and 26
        // letters.
        if (start == "alphabet") {
            QTest::keyClicks(f->key(), QStringLiteral("0123456789"));
            f->click("btnEncrypt");
            QCOMPARE(f->key()->text().size(), 36);
        } else {
            QTest::keyClicks(f->key(), start);
        }
        // The selection is made with keys alone: from Home, selectFrom steps to the right, then
        // selectLength more with Shift held.
        QTest::keyClick(f->key(), selectLength ? Qt::Key_Home : Qt::Key_End);
        for (int i = 0; i < selectFrom; ++i) {
            QTest::keyClick(f->key(), Qt::Key_Right);
        }
        for (int i = 0; i < selectLength; ++i) {
            QTest::keyClick(f->key(), Qt::Key_Right, Qt::ShiftModifier);
        }
        if (paste) {
            QApplication::clipboard()->setText(input);
            QTest::keyClick(f->key(), Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(f->key(), input);
        }
        QCOMPARE(f->key()->text(), kept);
    }

    // Encrypt puts the alphabet into the key box; pasting over it and pressing Encrypt again
    // must not let the user's text, and with it the alphabet, grow past what 26 characters give.
    void repeatedEncryptsKeepTheAlphabetBounded() {
        const QString punctuation = QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[]^_`{|}~0123456789");
        QTest::keyClicks(f->key(), QStringLiteral("0123456789"));
        f->click("btnEncrypt");
        QApplication::clipboard()->setText(punctuation);
        QList<qsizetype> lengths;
        for (int round = 0; round < 3; ++round) {
            QTest::keyClick(f->key(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(f->key(), Qt::Key_V, Qt::ControlModifier);
            lengths << f->key()->text().size();
            f->click("btnEncrypt");
            lengths << f->key()->text().size();
        }
        // One more Encrypt with no paste before it: the box already holds 52 different characters
        // with all 26 letters among them, so the alphabet comes out no longer.
        f->click("btnEncrypt");
        lengths << f->key()->text().size();
        // Pasting over everything leaves 26 characters, none of them a letter, so Encrypt adds all
        // 26 letters and makes 52; the next round starts from 26 again instead of growing.
        QCOMPARE(lengths, QList<qsizetype>({26, 52, 26, 52, 26, 52, 52}));
        QCOMPARE(f->state().strKeyAlphabet, punctuation.left(26).toStdString() + "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    }

    // A long run without a blank is laid out in time that grows with its square when Qt tries
    // word boundaries first (a minute and a half for 1 MiB), so such a text breaks anywhere.
    void longUnbrokenRunsWrapAnywhere_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("anywhere");
        QTest::newRow("words") << QByteArray("attack at dawn") << false;
        // This row and the next fix the limit: a run of 256 still wraps at words, one more does
        // not.
        QTest::newRow("256 without a blank") << QByteArray(256, 'w') << false;
        QTest::newRow("257 without a blank") << QByteArray(257, 'w') << true;
        QTest::newRow("257 between line breaks") << "a\r\n" + QByteArray(257, 'w') + "\r\nb" << true;
        // The text is 803 characters long, but a blank, a tab and an LF cut it into runs of 200,
        // so none passes 256.
        QTest::newRow("blanks and line breaks cut runs") << QByteArray(200, 'w') + " " + QByteArray(200, 'w') + "\t" +
                                                                QByteArray(200, 'w') + "\n" + QByteArray(200, 'w')
                                                         << false;
        QTest::newRow("a 1 MiB word") << QByteArray(1 << 20, 'w') << true;
    }
    void longUnbrokenRunsWrapAnywhere() {
        QFETCH(QByteArray, text);
        QFETCH(bool, anywhere);
        for (QPlainTextEdit* box : {f->plaintext(), f->ciphertext()}) {
            // A run of 300 first puts the box in the anywhere mode, so the rows that expect word
            // boundaries also show that setText switches back.
            app::TextBox(box).setText(std::string(300, 'x'));
            app::TextBox(box).setText(text.toStdString());
            QCOMPARE(box->wordWrapMode(),
                     anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
            QCOMPARE(app::TextBox(box).text(), text.toStdString());
        }
    }

private:
    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(TextBoxesTest)
#include "text_boxes_test.moc"
