#include "carrier_fixtures.h"
#include "temp_dir.h"
#include "window_fixture.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace mirelith;
using mirelith::testing::TempDir;
using mirelith::testing::WindowFixture;

namespace {

// Runs the application's event loop until the program ends. A guard ends it with 99 should
// the window fail to, so a fault fails the test instead of hanging it.
int runUntilEnd() {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(60000);
    return QApplication::exec();
}

} // namespace

class ExitTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        scratch = std::make_unique<TempDir>();
        f = std::make_unique<WindowFixture>();
        image = scratch->path("sea.bmp");
        testing::writeBmp24(image, 16, 16, testing::noisyColours(16, 16));
        f->choose("OpenImageFile", image);
        QTest::keyClicks(f->plaintext(), QStringLiteral("unsaved words"));
    }
    void cleanup() {
        f.reset();
        scratch.reset();
    }

    void endsAtOnceAskingNothing_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Exit") << false;
        QTest::newRow("close box") << true;
    }
    void endsAtOnceAskingNothing() {
        QFETCH(bool, closeBox);
        QTimer::singleShot(0, &f->window, [&] { endProgram(closeBox); });
        QCOMPARE(runUntilEnd(), 0);
        QVERIFY(!f->window.isVisible());
        QVERIFY(f->dialogs.messages.empty());
        QCOMPARE(f->dialogs.choices.size(), std::size_t{1});
        QCOMPARE(scratch->entries(), std::vector<std::string>{"sea.bmp"});
    }

    // Hide stops at its next pump and saves nothing; no message is shown.
    void endsDuringHideBeforeSaving_data() { endsAtOnceAskingNothing_data(); }
    void endsDuringHideBeforeSaving() {
        QFETCH(bool, closeBox);
        bool ended = false;
        f->window.eventPump().setHook([&] {
            if (!ended) {
                ended = true;
                endProgram(closeBox);
            }
        });
        QTimer::singleShot(0, &f->window, [&] { f->click("Command1"); });
        QCOMPARE(runUntilEnd(), 0);
        QVERIFY(ended);
        QVERIFY(!f->window.isVisible());
        QVERIFY(!f->state().commandRunning);
        QVERIFY(f->dialogs.messages.empty());
        QCOMPARE(scratch->entries(), std::vector<std::string>{"sea.bmp"});
    }

    // While the key is derived for Hide with Passphrase, at its real cost: the window closes, the
    // work stops before it writes (no cipher image, no temporary) and nobody is told.
    void endsDuringTheKeyDerivation_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<bool>("sealed");
        QTest::newRow("Exit, concealed") << false << false;
        QTest::newRow("close box, concealed") << true << false;
        QTest::newRow("Exit, sealed") << false << true;
    }
    void endsDuringTheKeyDerivation() {
        QFETCH(bool, closeBox);
        QFETCH(bool, sealed);
        f = std::make_unique<WindowFixture>(testing::PassphraseSetup{false, seal::kDefaultLimits});
        testing::writeBmp24(image, 120, 100, testing::noisyColours(120, 100)); // room for the message
        f->choose("OpenImageFile", image);
        QTest::keyClicks(f->plaintext(), QStringLiteral("unsaved words"));
        f->passphrases.answers = {{"pass", sealed ? PassphraseForm::Sealed : PassphraseForm::Concealed}};
        // An event already waiting, so the window handles one before the work can have ended.
        f->passphrases.onAsk = [&] {
            QMetaObject::invokeMethod(
                &f->window, [] {}, Qt::QueuedConnection);
        };
        bool ended = false;
        f->window.eventPump().setHook([&] {
            if (!ended) {
                ended = true;
                endProgram(closeBox);
            }
        });
        QTimer::singleShot(0, &f->window, [&] { f->trigger("mnuHideWithPassphrase"); });
        QCOMPARE(runUntilEnd(), 0);
        QVERIFY(ended);
        QVERIFY(!f->window.isVisible());
        QCOMPARE(f->passphrases.asked, std::vector<std::string>{"hide"});
        QVERIFY(f->dialogs.messages.empty());
        QCOMPARE(scratch->entries(), std::vector<std::string>{"sea.bmp"});
    }

private:
    void endProgram(bool closeBox) {
        if (closeBox) {
            f->window.close();
        } else {
            f->trigger("mnuExit");
        }
    }

    std::unique_ptr<TempDir> scratch;
    std::unique_ptr<WindowFixture> f;
    std::string image;
};

QTEST_MAIN(ExitTest)
#include "exit_test.moc"
