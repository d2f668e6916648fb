/*
 * Opens the real window for a test, sends it clicks and key presses as Qt events, and reads its
 * boxes back as bytes.
 */
#include "window_fixture.h"

#include "app/text_box.h"

#include <QTest>

namespace mirelith::testing {

WindowFixture::WindowFixture(const PassphraseSetup& setup)
    : window(app::WindowSeams{&dialogs, setup.realDialogs ? nullptr : &passphrases, setup.keyLimits}) {
    window.eventPump().setInterval(std::chrono::milliseconds(0));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        qFatal("window not shown");
    }
}

std::string WindowFixture::plaintextBytes() const {
    return app::TextBox(plaintext()).text();
}
std::string WindowFixture::ciphertextBytes() const {
    return app::TextBox(ciphertext()).text();
}
std::string WindowFixture::keyBytes() const {
    return app::LineBox(key()).text();
}

void WindowFixture::click(const char* buttonName) const {
    QTest::mouseClick(find<QPushButton>(buttonName), Qt::LeftButton);
}

void WindowFixture::choose(const char* actionName, const std::string& name) {
    // Queued first, because trigger() emits its signal before it returns.
    dialogs.answers.push_back(name);
    trigger(actionName);
}

void WindowFixture::type(QWidget* box, const QString& text) {
    for (QChar c : text) {
        // This keyClick takes ASCII characters only. The loop steps through UTF-16 units, so a
        // character past U+FFFF arrives as two events.
        if (c.unicode() < 0x80) {
            QTest::keyClick(box, static_cast<char>(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

void WindowFixture::retype(QWidget* box, const QString& text) {
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    // Needed for an empty text, which types nothing over the selection.
    QTest::keyClick(box, Qt::Key_Delete);
    type(box, text);
}

QImage WindowFixture::shown(const char* name) const {
    return picture(name)->grab().toImage();
}

} // namespace mirelith::testing
