/*
 * Checks the conversion between code page 1252 bytes and Unicode text, first through the bare
 * functions and then through a TextBox over a QPlainTextEdit. The bare functions must give back
 * each of the 256 codes and turn characters without a code into a question mark. The box must also
 * give back the exact bytes it was set with, even though the editor holds different line breaks as
 * the same kind of block. Text typed by key has no bytes to give back, so its breaks read as CR
 * LF.
 */
#include "app/cp1252.h"
#include "app/text_box.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>

#include <set>

using namespace mirelith::app;

namespace {

// Position equals code: the byte at index 65 is 0x41. LF at 10 and CR at 13 are not neighbours, so
// neither joins into a CR LF pair.
std::string allCodes() {
    std::string bytes;
    for (int code = 0; code < 256; ++code) {
        bytes.push_back(static_cast<char>(code));
    }
    return bytes;
}

} // namespace

class Cp1252Test : public QObject {
    Q_OBJECT
private slots:
    void everyCodeRoundTrips() {
        const std::string bytes = allCodes();
        const QString text = decodeCp1252(bytes);
        // One 16-bit unit for each byte, so an offset in the bytes is the same offset in the text.
        QCOMPARE(text.size(), 256);
        QCOMPARE(encodeCp1252(text), bytes);
        std::set<char16_t> distinct;
        for (QChar c : text) {
            distinct.insert(c.unicode());
        }
        QCOMPARE(distinct.size(), std::size_t{256});
    }

    // The rows gather around 0x80 to 0x9F, where code page 1252 departs from Latin-1. The five
    // codes it leaves unassigned decode to the control character of the same number, which is what
    // lets them round trip.
    void decodesCode_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("unicode");
        QTest::newRow("NUL") << 0x00 << 0x0000;
        QTest::newRow("A") << 0x41 << 0x0041;
        QTest::newRow("DEL") << 0x7F << 0x007F;
        QTest::newRow("euro") << 0x80 << 0x20AC;
        QTest::newRow("unassigned 81") << 0x81 << 0x0081;
        QTest::newRow("low quote") << 0x82 << 0x201A;
        QTest::newRow("unassigned 8D") << 0x8D << 0x008D;
        QTest::newRow("unassigned 8F") << 0x8F << 0x008F;
        QTest::newRow("unassigned 90") << 0x90 << 0x0090;
        QTest::newRow("left quote") << 0x91 << 0x2018;
        QTest::newRow("trade mark") << 0x99 << 0x2122;
        QTest::newRow("unassigned 9D") << 0x9D << 0x009D;
        QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
        QTest::newRow("no-break space") << 0xA0 << 0x00A0;
        QTest::newRow("y diaeresis") << 0xFF << 0x00FF;
    }
    void decodesCode() {
        QFETCH(int, code);
        QFETCH(int, unicode);
        QCOMPARE(int(cp1252ToUnicode(static_cast<unsigned char>(code))), unicode);
    }

    void unknownCharacterBecomesQuestionMark_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Latin Extended") << QStringLiteral("a\u0101b") << QByteArray("a?b");
        // Code 0x85 is the ellipsis, U+2026, so U+0085 has no code of its own, unlike U+0081 in
        // the table above.
        QTest::newRow("C1 control the code page lacks") << QStringLiteral("\u0085") << QByteArray("?");
        QTest::newRow("Cyrillic") << QStringLiteral("\u0416\u0417") << QByteArray("??");
        // These four UTF-8 bytes make one character but two QChars, a surrogate pair. The encoder
        // must take both for a single question mark.
        QTest::newRow("outside 16 bits is one character")
            << QString::fromUtf8("x\xF0\x9F\x98\x80y") << QByteArray("x?y");
        QTest::newRow("euro kept") << QStringLiteral("5\u20AC") << QByteArray("5\x80");
    }
    void unknownCharacterBecomesQuestionMark() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(QByteArray::fromStdString(encodeCp1252(text)), bytes);
    }

    // Every code stands alone in the box and reads back as written, CR and LF included.
    void everyCodeThroughTheBox() {
        QPlainTextEdit edit;
        TextBox box(&edit);
        const std::string bytes = allCodes() + "\r\nend";
        box.setText(bytes);
        QCOMPARE(box.text(), bytes);
    }

    // Each break is one line break in the box and reads back as the bytes it came as.
    void lineBreaksReadBackAsWritten_data() {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<int>("lines");
        QTest::newRow("CR LF") << QByteArray("a\r\nb") << 2;
        QTest::newRow("lone LF") << QByteArray("a\nb") << 2;
        QTest::newRow("lone CR") << QByteArray("a\rb") << 2;
        QTest::newRow("LF then CR is two breaks") << QByteArray("a\n\rb") << 3;
        QTest::newRow("CR then CR LF") << QByteArray("a\r\r\nb") << 3;
        // Read from the left: LF, CR LF, CR, then LF after the x. Four breaks make five blocks.
        QTest::newRow("all three") << QByteArray("\n\r\n\rx\n") << 5;
        QTest::newRow("blank lines") << QByteArray("\r\n\r\n") << 3;
        QTest::newRow("trailing LF") << QByteArray("end\n") << 2;
    }
    void lineBreaksReadBackAsWritten() {
        QFETCH(QByteArray, written);
        QFETCH(int, lines);
        QPlainTextEdit edit;
        TextBox box(&edit);
        box.setText(written.toStdString());
        QCOMPARE(QByteArray::fromStdString(box.text()), written);
        QCOMPARE(edit.document()->blockCount(), lines);
        // A handle made later reads the same: the bytes stay with the box.
        QCOMPARE(QByteArray::fromStdString(TextBox(&edit).text()), written);
    }

    // Shift+Enter puts a line separator, U+2028, inside the block where Enter starts a new block.
    // Both must come out as CR LF.
    void typedLineBreaksReadAsCrLf_data() {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Enter") << int(Qt::NoModifier);
        QTest::newRow("Shift+Enter") << int(Qt::ShiftModifier);
    }
    void typedLineBreaksReadAsCrLf() {
        QFETCH(int, modifiers);
        QPlainTextEdit edit;
        TextBox box(&edit);
        QTest::keyClicks(&edit, QStringLiteral("ab"));
        QTest::keyClick(&edit, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
        QTest::keyClicks(&edit, QStringLiteral("c"));
        QCOMPARE(box.text(), std::string("ab\r\nc"));
    }

    // A box's own display of a code, not only the bytes read back.
    void boxShowsUnicode() {
        QPlainTextEdit edit;
        TextBox(&edit).setText("\x80 \xA0\x9F");
        QCOMPARE(edit.toPlainText().at(0), QChar(0x20AC));
        // Asked of the document because toPlainText() turns a no-break space into an ordinary one.
        QCOMPARE(edit.document()->characterAt(2), QChar(0x00A0));
        QCOMPARE(edit.toPlainText().at(3), QChar(0x0178));
    }
};

QTEST_MAIN(Cp1252Test)
#include "cp1252_test.moc"
