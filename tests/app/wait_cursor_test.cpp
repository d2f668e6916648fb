#include "carrier_fixtures.h"
#include "temp_dir.h"
#include "window_fixture.h"

#include <QApplication>
#include <QTest>

#include <fstream>
#include <memory>
#include <vector>

using namespace mirelith;
using mirelith::testing::TempDir;
using mirelith::testing::WindowFixture;

namespace {

constexpr int kNoOverride = -1;

int cursorShown() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor != nullptr ? int(cursor->shape()) : kNoOverride;
}

} // namespace

class WaitCursorTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        scratch = std::make_unique<TempDir>();
        f = std::make_unique<WindowFixture>();
        image = scratch->path("sea.bmp");
        testing::writeBmp24(image, 20, 20, testing::noisyColours(20, 20));
        notBmp = scratch->path("note.txt");
        std::ofstream(notBmp) << "not a picture";
    }
    void cleanup() {
        f.reset();
        scratch.reset();
        // A cursor left over would show in every later test.
        while (QApplication::overrideCursor() != nullptr) {
            QApplication::restoreOverrideCursor();
        }
    }

    // The wait cursor is up while the command works, gives way to the arrow while a message waits
    // for the user, and is gone once the command has ended, however it ended.
    void waitCursorWhileCommandRuns_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("works");   // the command gets as far as letting events through
        QTest::addColumn<int>("messages"); // shown before it ends
        QTest::newRow("Hide completes") << "image"
                                        << "Command1" << true << 1;
        QTest::newRow("Hide refused") << ""
                                      << "Command1" << false << 1;
        QTest::newRow("Hide ended by closing") << "image close"
                                               << "Command1" << true << 0;
        QTest::newRow("Hide with a click dropped") << "image click"
                                                   << "Command1" << true << 1;
        QTest::newRow("Reveal completes") << "image hidden"
                                          << "btnReveal" << true << 0;
        QTest::newRow("Reveal refused") << ""
                                        << "btnReveal" << false << 1;
        // A 24-bit picture is read as it is used, with no events let through.
        QTest::newRow("Reveal finds no message") << "image"
                                                 << "btnReveal" << false << 1;
        QTest::newRow("Reveal cannot load") << "broken"
                                            << "btnReveal" << false << 1;
    }
    void waitCursorWhileCommandRuns() {
        QFETCH(QString, setup);
        QFETCH(QString, button);
        QFETCH(bool, works);
        QFETCH(int, messages);
        QTest::keyClicks(f->plaintext(), QStringLiteral("hi"));
        if (setup.contains("image")) {
            f->choose("OpenImageFile", image);
        }
        if (setup.contains("hidden")) {
            f->click("Command1");
            QCOMPARE(f->dialogs.messages.size(), std::size_t{1});
            f->dialogs.messages.clear();
        }
        if (setup.contains("broken")) {
            f->choose("mnuOpenCipherImage", notBmp);
            f->dialogs.messages.clear();
        }
        QCOMPARE(cursorShown(), kNoOverride);

        // Seen while the command lets events through, or as Reveal writes its result.
        std::vector<int> whileWorking;
        f->window.eventPump().setHook([&] {
            if (setup.contains("click") && whileWorking.empty()) {
                f->click("btnReveal");
            }
            whileWorking.push_back(cursorShown());
            if (setup.contains("close")) {
                f->window.close();
            }
        });
        connect(f->ciphertext(), &QPlainTextEdit::textChanged, this, [&] { whileWorking.push_back(cursorShown()); });
        std::vector<int> whileAsking;
        f->dialogs.onMessage = [&] { whileAsking.push_back(cursorShown()); };

        f->click(button.toLatin1().constData());

        QCOMPARE(!whileWorking.empty(), works);
        for (int shape : whileWorking) {
            QCOMPARE(shape, int(Qt::WaitCursor));
        }
        QCOMPARE(int(whileAsking.size()), messages);
        for (int shape : whileAsking) {
            QCOMPARE(shape, int(Qt::ArrowCursor));
        }
        QCOMPARE(cursorShown(), kNoOverride);
    }

private:
    std::unique_ptr<TempDir> scratch;
    std::unique_ptr<WindowFixture> f;
    std::string image;
    std::string notBmp;
};

QTEST_MAIN(WaitCursorTest)
#include "wait_cursor_test.moc"
