#include "app/frm_mirelith.h"
#include "carrier_fixtures.h"
#include "child_process.h"
#include "modal_closer.h"
#include "temp_dir.h"

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <iostream>

using namespace mirelith;
using mirelith::testing::ModalCloser;
using mirelith::testing::TempDir;

namespace {

constexpr const char* kDriveWindow = "--drive-window";

// Closes every modal dialog as a person would: a file dialog as told by next (a typed path,
// Enter on the untouched wildcard, or Cancel), a message box with OK after printing its text.
class Person {
public:
    struct FileAnswer {
        QString typed; // empty: the field stays as the dialog filled it
        bool cancel = false;
    };

    Person() { arm(); }

    FileAnswer next;

private:
    void arm() {
        if (closer_) {
            closer_.release()->deleteLater(); // its timer is what called us
        }
        closer_ = std::make_unique<ModalCloser>([this](QWidget* modal) {
            answer(modal);
            arm();
        });
    }

    void answer(QWidget* modal) const {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            std::cout << "message: " << box->text().toStdString() << '\n';
            box->button(QMessageBox::Ok)->click();
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* field = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!field || next.cancel) {
            modal->close();
            return;
        }
        if (!next.typed.isEmpty()) {
            field->setText(next.typed);
        }
        QTest::keyClick(field, Qt::Key_Return);
        if (dialog->isVisible()) {
            std::cout << "dialog stayed open\n";
            dialog->reject();
        }
    }

    std::unique_ptr<ModalCloser> closer_;
};

// The child: the real window with its own dialogs, used as a person would, then Exit.
int driveWindow(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString work = QString::fromLocal8Bit(argv[2]);
    app::FrmMirelith window;
    window.show();
    Person person;
    QTimer::singleShot(0, &window, [&] {
        auto choose = [&](const char* item, Person::FileAnswer answer) {
            person.next = std::move(answer);
            window.findChild<QAction*>(QString::fromLatin1(item))->trigger();
        };
        auto click = [&](const char* name) {
            QTest::mouseClick(window.findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
        };
        choose("OpenImageFile", {work + "/sea.bmp"});
        choose("mnuOpenPlaintext", {{}, true});
        choose("mnuOpenCipherImage", {});
        QTest::keyClicks(window.findChild<QPlainTextEdit*>(QStringLiteral("txtPlaintext")), QStringLiteral("secret"));
        click("Command1");
        choose("mnuOpenCipherImage", {work + "/seab.bmp"});
        click("btnReveal");
        std::cout << "revealed: "
                  << window.findChild<QPlainTextEdit*>(QStringLiteral("txtCiphertext"))->toPlainText().toStdString()
                  << std::endl;
        window.findChild<QAction*>(QStringLiteral("mnuExit"))->trigger();
    });
    return QApplication::exec();
}

// Every file and folder below root, hidden ones too.
QStringList everythingBelow(const std::string& root) {
    QStringList found;
    QDirIterator it(QString::fromStdString(root), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        found << it.next();
    }
    found.sort();
    return found;
}

} // namespace

class TracesTest : public QObject {
    Q_OBJECT
private slots:
    // Nothing is kept between runs: no history of the files worked on is left in the user's folders.
    void leavesNothingInTheUserFolders() {
        TempDir work;
        TempDir user;
        testing::writeBmp24(work.path("sea.bmp"), 16, 16, testing::noisyColours(16, 16));
        const char* folders[][2] = {{"HOME", "home"},
                                    {"XDG_CONFIG_HOME", "config"},
                                    {"XDG_CACHE_HOME", "cache"},
                                    {"XDG_DATA_HOME", "data"},
                                    {"XDG_STATE_HOME", "state"}};
        std::vector<std::pair<const char*, QByteArray>> saved;
        for (const auto& [variable, folder] : folders) {
            QVERIFY(QDir().mkpath(QString::fromStdString(user.path(folder))));
            saved.emplace_back(variable, qgetenv(variable));
            qputenv(variable, QByteArray::fromStdString(user.path(folder)));
        }
        testing::ChildSetup setup;
        setup.deadlineSeconds = 120;
        const testing::ChildResult child = testing::runProgram(QCoreApplication::applicationFilePath().toStdString(),
                                                               {kDriveWindow, work.root()}, {}, {}, setup);
        for (const auto& [variable, value] : saved) {
            value.isNull() ? qunsetenv(variable) : qputenv(variable, value);
        }

        QVERIFY2(child.exitCode == 0, child.err.c_str());
        // The run did what a person does: the wildcard and the cancel chose nothing, Hide saved
        // the cipher image and Reveal read it back.
        QCOMPARE(QString::fromStdString(child.out), QStringLiteral("message: HIDE COMPLETE - %1\nrevealed: SECRET\n")
                                                        .arg(QString::fromStdString(work.path("seab.bmp"))));
        QStringList left = everythingBelow(user.root());
        for (const auto& [variable, folder] : folders) {
            left.removeOne(QString::fromStdString(user.path(folder)));
        }
        QVERIFY2(left.isEmpty(), qPrintable("left behind: " + left.join(u' ')));
    }
};

int main(int argc, char* argv[]) {
    if (argc == 3 && std::strcmp(argv[1], kDriveWindow) == 0) {
        return driveWindow(argc, argv);
    }
    QApplication app(argc, argv);
    TracesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "traces_test.moc"
