#include "app/text_box.h"
#include "window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <memory>

using namespace mirelith;
using mirelith::testing::WindowFixture;

class TextBoxesTest : public QObject {
    Q_OBJECT
private slots:
    void init() { f = std::make_unique<WindowFixture>(); }
    void cleanup() { f.reset(); }

    void typingTracksPayload_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("payloads");
        QTest::newRow("abc") << "abc" << QStringList{"A", "AB", "ABC"};
        QTest::newRow("digits, blank, punctuation")
            << "12 ab!" << QStringList{"1", "12", "12 ", "12 A", "12 AB", "12 AB!"};
        QTest::newRow("capitals stay") << "aZ" << QStringList{"A", "AZ"};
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
        QCOMPARE(payloads, QStringList({"AB", "A", ""}));
    }

    void typedLineBreakIsCrLfInPayload() {
        QTest::keyClicks(f->plaintext(), QStringLiteral("ab"));
        QTest::keyClick(f->plaintext(), Qt::Key_Return);
        QTest::keyClicks(f->plaintext(), QStringLiteral("c"));
        QCOMPARE(f->state().strPayload, std::string("AB\r\nC"));
    }

    void encryptSetsPayloadToCiphertext() {
        QTest::keyClicks(f->plaintext(), QStringLiteral("hello"));
        QTest::keyClicks(f->key(), QStringLiteral("zebra"));
        f->click("btnEncrypt");
        QCOMPARE(f->keyBytes(), std::string("ZEBRACDFGHIJKLMNOPQSTUVWXY"));
        QCOMPARE(f->state().strKeyAlphabet, std::string("ZEBRACDFGHIJKLMNOPQSTUVWXY"));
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
        QCOMPARE(changes, 1);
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

    // A long run without a blank is laid out in time that grows with its square when Qt tries
    // word boundaries first (a minute and a half for 1 MiB), so such a text breaks anywhere.
    void longUnbrokenRunsWrapAnywhere_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("anywhere");
        QTest::newRow("words") << QByteArray("attack at dawn") << false;
        QTest::newRow("256 without a blank") << QByteArray(256, 'w') << false;
        QTest::newRow("257 without a blank") << QByteArray(257, 'w') << true;
        QTest::newRow("257 between line breaks") << "a\r\n" + QByteArray(257, 'w') + "\r\nb" << true;
        QTest::newRow("blanks and line breaks cut runs") << QByteArray(200, 'w') + " " + QByteArray(200, 'w') + "\t" +
                                                                QByteArray(200, 'w') + "\n" + QByteArray(200, 'w')
                                                         << false;
        QTest::newRow("a 1 MiB word") << QByteArray(1 << 20, 'w') << true;
    }
    void longUnbrokenRunsWrapAnywhere() {
        QFETCH(QByteArray, text);
        QFETCH(bool, anywhere);
        for (QPlainTextEdit* box : {f->plaintext(), f->ciphertext()}) {
            app::TextBox(box).setText(std::string(300, 'x'));
            app::TextBox(box).setText(text.toStdString());
            QCOMPARE(box->wordWrapMode(),
                     anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
            QCOMPARE(app::TextBox(box).text().size(),
                     static_cast<std::size_t>(text.size() + text.count('\n') - text.count("\r\n")));
        }
    }

private:
    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(TextBoxesTest)
#include "text_boxes_test.moc"
