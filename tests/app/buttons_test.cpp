/*
 * Presses a key on each focused command button and checks whether its command ran. A run is
 * recognised by its traces: the two texts and the number of messages are taken before and after
 * the key, and a difference in them counts as a press.
 */
#include "window_fixture.h"

#include <QApplication>
#include <QTest>

#include <memory>

using mirelith::testing::WindowFixture;

namespace {

// What a button's command may change here: the two message boxes and the messages shown.
struct Seen {
    std::string plaintext;
    std::string ciphertext;
    std::size_t messages;
    bool operator==(const Seen&) const = default;
};

Seen seen(const WindowFixture& f) {
    return {f.plaintextBytes(), f.ciphertextBytes(), f.dialogs.messages.size()};
}

} // namespace

class ButtonsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { f = std::make_unique<WindowFixture>(); }
    void cleanup() { f.reset(); }

    // As in the Windows layout the window follows: Enter, like Space, presses the focused button.
    void keyPressesFocusedButton_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("presses");
        const struct {
            const char* name;
            int key;
            bool presses;
        } keys[] = {{"Return", Qt::Key_Return, true},
                    {"Enter", Qt::Key_Enter, true},
                    {"Space", Qt::Key_Space, true},
                    {"A", Qt::Key_A, false}};
        for (const char* button : {"btnEncrypt", "btnDecrypt", "Command1", "btnReveal"}) {
            for (const auto& key : keys) {
                // Four buttons by four keys give sixteen cases, named like "btnEncrypt Return";
                // the letter A is the one key that must do nothing.
                QTest::addRow("%s %s", button, key.name) << button << key.key << key.presses;
            }
        }
    }
    void keyPressesFocusedButton() {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(bool, presses);
        // Only an active window can hold the keyboard focus, so without this wait the focus check
        // below could fail.
        f->window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f->window));
        // Text in all three boxes gives the commands something to work on, so that a press can
        // leave a trace.
        WindowFixture::type(f->plaintext(), QStringLiteral("hi"));
        WindowFixture::type(f->key(), QStringLiteral("zebra"));
        WindowFixture::type(f->ciphertext(), QStringLiteral("zz"));
        auto* target = f->find<QPushButton>(button.toLatin1().constData());
        target->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), target);
        const Seen before = seen(*f);

        // To whatever has the focus, as from the keyboard.
        QTest::keyClick(static_cast<QWidget*>(nullptr), static_cast<Qt::Key>(key));

        // For the A rows, presses is false, so the two snapshots must be equal.
        QCOMPARE(seen(*f) != before, presses);
    }

private:
    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(ButtonsTest)
#include "buttons_test.moc"
