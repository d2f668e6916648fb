/*
 * Runs real message boxes and file dialogs, through QtDialogs or the main window, and checks what
 * they show and what the window's state is afterwards. A modal dialog holds up the call that
 * opened it, so each such test sets up a ModalCloser first; its callback reads the open dialog,
 * stores what it saw in local variables and closes it. Only then does the opening call return, and
 * the test checks acted() and the stored values. Two tests also change the process's current
 * folder or HOME for the time the dialog is open and put it back before their final checks.
 */
#include "app/frm_mirelith.h"
#include "app/qt_dialogs.h"
#include "carrier_fixtures.h"
#include "modal_closer.h"
#include "temp_dir.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <algorithm>

using namespace mirelith;
using mirelith::app::QtDialogs;
using mirelith::testing::ModalCloser;

namespace {

// What a message box showed, read just before it is closed with OK.
struct SeenMessage {
    // Still empty when no message box was seen, which the untouched dialog test relies on.
    QString text;
    QString title;
    // None of the expected icons is NoIcon, so a record that was never filled in cannot pass an
    // icon check.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::TextFormat format = Qt::AutoText;
};

// The callback keeps a reference to the record, so it must outlive the returned closer. The caller
// has to hold on to the pointer while the message is due. A modal widget that is not a message box
// is closed and leaves the record as it was, so the test goes on and fails at its comparisons
// instead of hanging.
std::unique_ptr<ModalCloser> closeMessageWithOk(SeenMessage& seen) {
    return std::make_unique<ModalCloser>([&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            modal->close();
            return;
        }
        seen = {box->text(), box->windowTitle(), box->icon(), box->standardButtons(), box->textFormat()};
        box->button(QMessageBox::Ok)->click();
    });
}

// Closes the file dialog as a person who changed nothing in it: Enter in the name field, or Open.
void acceptUntouched(QFileDialog* dialog, bool withEnter) {
    if (withEnter) {
        // The object name is the one Qt's own file dialog gives its name field; a dialog drawn by
        // the platform has no such child widget.
        QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
    } else {
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
    }
}

} // namespace

class QtDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void messageBoxIconFollowsStyle_data() {
        QTest::addColumn<MessageStyle>("style");
        QTest::addColumn<int>("icon");
        QTest::newRow("Error") << MessageStyle::Error << int(QMessageBox::Critical);
        QTest::newRow("Warning") << MessageStyle::Warning << int(QMessageBox::Warning);
        QTest::newRow("Information") << MessageStyle::Information << int(QMessageBox::Information);
    }
    void messageBoxIconFollowsStyle() {
        QFETCH(MessageStyle, style);
        QFETCH(int, icon);
        QWidget parent;
        QtDialogs dialogs(&parent);
        SeenMessage seen;
        // Must exist before showMessage, which is expected to return only after the box has been
        // closed.
        auto closer = closeMessageWithOk(seen);
        // The text holds markup on purpose: a path may contain such characters, and the box must
        // show them as typed. The checks for the unchanged text and for Qt::PlainText belong
        // together, since text() alone would be the same for a box that renders the tags.
        dialogs.showMessage("/tmp/<b>odd</b>.bmp: not a BMP file", "Title", style);
        QVERIFY(closer->acted());
        QCOMPARE(int(seen.icon), icon);
        QCOMPARE(seen.title, QStringLiteral("Title"));
        QCOMPARE(seen.text, QStringLiteral("/tmp/<b>odd</b>.bmp: not a BMP file"));
        QCOMPARE(seen.format, Qt::PlainText);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    // A window built without scripted dialogs shows its commands' messages in real boxes.
    void windowUsesRealMessageBoxes() {
        app::FrmMirelith window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SeenMessage seen;
        auto closer = closeMessageWithOk(seen);
        // No file has been opened in this new window, so the command has to stop at its warning
        // about the missing image.
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
        QVERIFY(closer->acted());
        QCOMPARE(seen.text, QStringLiteral("Image File Not Selected"));
        QCOMPARE(seen.title, QStringLiteral("HIDE"));
        QCOMPARE(seen.icon, QMessageBox::Warning);
    }

    void nameFilterFromExtension_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("nameFilter");
        QTest::newRow(".bmp") << ".bmp"
                              << ".bmp (*.bmp)";
        QTest::newRow(".txt") << ".txt"
                              << ".txt (*.txt)";
        QTest::newRow("none") << ""
                              << "All files (*)";
    }
    void nameFilterFromExtension() {
        QFETCH(QString, filter);
        QFETCH(QString, nameFilter);
        QCOMPARE(app::nameFilterFor(filter.toStdString()), nameFilter);
    }

    void realFileDialogChoosesImage_data() {
        QTest::addColumn<QString>("name"); // empty: cancel
        QTest::newRow("cancel") << "";
        QTest::newRow("plain name") << "sea.bmp";
        // Checks that a path survives the way from the name field to the std::string in the
        // window's state, where it must have the same bytes as encodeName gives.
        QTest::newRow("name outside ASCII") << QStringLiteral("b\u00E5t \u00E6\u00F8.bmp");
    }
    void realFileDialogChoosesImage() {
        QFETCH(QString, name);
        testing::TempDir folder;
        // In the cancel row this is just the folder with a slash; no file is written and the path
        // is not used in the expectations.
        const std::string path = folder.root() + "/" + QFile::encodeName(name).toStdString();
        if (!name.isEmpty()) {
            testing::writeBmp24(path, 2, 2, testing::noisyColours(2, 2));
        }
        app::FrmMirelith window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QString title;
        QString fieldText;
        QStringList filters;
        bool modal = false;
        ModalCloser closer([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (!dialog) {
                widget->close();
                return;
            }
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            modal = dialog->isModal();
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (field) {
                // Read before anything is typed, so it shows what the dialog itself put into the
                // field.
                fieldText = field->text();
            }
            // Without the field nothing can be typed; rejecting still ends the dialog, so
            // trigger() returns and the checks report the failure.
            if (name.isEmpty() || !field) {
                dialog->reject();
            } else {
                // Typed, as a person would: selectFile leaves the field alone once it has the focus,
                // which it gets at a moment of its own, and the dialog would then hand back "*.bmp".
                field->setText(QFile::decodeName(QByteArray::fromStdString(path)));
                // QFileDialog makes accept() protected, but it is a slot, so it can be called by
                // name through the meta-object.
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
        window.findChild<QAction*>(QStringLiteral("OpenImageFile"))->trigger();
        QVERIFY(closer.acted());
        QCOMPARE(title, QStringLiteral("Open Image File"));
        QCOMPARE(fieldText, QStringLiteral("*.bmp"));
        QCOMPARE(filters, QStringList{QStringLiteral(".bmp (*.bmp)")});
        QVERIFY(modal);
        QCOMPARE(window.state().strImagePath, name.isEmpty() ? std::string() : path);
        // The cipher path is the image path with its four-character extension replaced by "b.bmp":
        // "sea.bmp" gives "seab.bmp". After a cancel both paths stay empty.
        QCOMPARE(window.state().strCipherPath,
                 name.isEmpty() ? std::string() : path.substr(0, path.size() - 4) + "b.bmp");
    }

    // Accepting the dialog with its wildcard still in the name field hands back "<folder>/*.bmp";
    // that is no choice, just as a cancel.
    void realFileDialogUntouchedIsNoChoice_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("withEnter");
        // Three menu actions, each closed in two ways, make six rows.
        for (const char* action : {"mnuOpenPlaintext", "OpenImageFile", "mnuOpenCipherImage"}) {
            QTest::addRow("%s, Enter", action) << action << true;
            QTest::addRow("%s, Open", action) << action << false;
        }
    }
    void realFileDialogUntouchedIsNoChoice() {
        QFETCH(QString, action);
        QFETCH(bool, withEnter);
        testing::TempDir folder;
        const std::string image = folder.path("sea.bmp");
        const std::string cipher = folder.path("other.bmp");
        testing::writeBmp24(image, 2, 2, testing::noisyColours(2, 2));
        // The two pictures differ in width, 2 and 3, so the final checks can tell whether either
        // box lost its picture or got the other one.
        testing::writeBmp24(cipher, 3, 3, testing::noisyColours(3, 3));
        const QString oldFolder = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(folder.root()));
        app::FrmMirelith window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        using Role = app::FileToOpen::Role;
        window.openFiles({{Role::Image, image}, {Role::Cipher, cipher}});
        auto* plaintext = window.findChild<QPlainTextEdit*>(QStringLiteral("txtPlaintext"));
        QTest::keyClicks(plaintext, QStringLiteral("typed words"));
        // A copy, not a reference, because the action below may change the window's own state.
        const CommandState before = window.state();

        QString handedBack;
        bool stayedOpen = false;
        SeenMessage message;
        // Declared outside the callback so that the second closer lives on after the callback
        // ends, and after the record it writes to, so that it is destroyed before it.
        std::unique_ptr<ModalCloser> afterwards;
        ModalCloser closer([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (!dialog) {
                widget->close();
                return;
            }
            // Whatever shows up once the dialog has gone is a message the run should not give.
            afterwards = closeMessageWithOk(message);
            // Records what the dialog gave back. Without this, a dialog that was simply cancelled
            // would pass the test without trying the wildcard case.
            connect(dialog, &QFileDialog::fileSelected, [&](const QString& file) { handedBack = file; });
            acceptUntouched(dialog, withEnter);
            stayedOpen = dialog->isVisible();
            // If accepting did not close the dialog, reject it so that trigger() can return; the
            // stayedOpen check then fails the row.
            if (stayedOpen) {
                dialog->reject();
            }
        });
        window.findChild<QAction*>(action)->trigger();
        // Put back before the checks, because a failing check leaves the function at once and the
        // rows after it would run in the wrong folder.
        QDir::setCurrent(oldFolder);
        QVERIFY(closer.acted());
        QVERIFY(!stayedOpen);
        QVERIFY2(handedBack.endsWith(QStringLiteral("/*.txt")) || handedBack.endsWith(QStringLiteral("/*.bmp")),
                 qPrintable(handedBack));
        QVERIFY2(message.text.isEmpty(), qPrintable(message.text));

        const CommandState& after = window.state();
        const bool imageItem = action == "OpenImageFile";
        const bool cipherImage = action == "mnuOpenCipherImage";
        // Only the path belonging to the action is cleared: OpenImageFile empties the image path,
        // mnuOpenCipherImage the cipher path, and mnuOpenPlaintext neither. Payload, typed text
        // and both pictures stay as they were in all three cases.
        QCOMPARE(after.strImagePath, imageItem ? std::string() : before.strImagePath);
        QCOMPARE(after.strCipherPath, cipherImage ? std::string() : before.strCipherPath);
        QCOMPARE(after.strPayload, before.strPayload);
        QCOMPARE(plaintext->toPlainText(), QStringLiteral("typed words"));
        QCOMPARE(window.pictures().picture(PictureBox::Plaintext).width(), 2);
        QCOMPARE(window.pictures().picture(PictureBox::Cipher).width(), 3);
    }

    // Opened on a folder with a large picture and a subfolder, under a home folder with a longer
    // name, the dialog shows every column and the side bar whole: none is narrower than what it
    // shows or its title, and together they fit the list.
    void fileDialogCutsNoColumn() {
        testing::TempDir folder;
        const std::string home = folder.path("home-muster");
        QVERIFY(QDir().mkpath(QString::fromStdString(home)));
        const std::string pictures = folder.path("pictures");
        QVERIFY(QDir().mkpath(QString::fromStdString(pictures + "/holiday pictures")));
        QFile picture(QString::fromStdString(pictures + "/sea.bmp"));
        // Only sets the length, so the list has a long size to show without any pixels being
        // written. The dialog is rejected in the end, so the file need not be a valid picture.
        QVERIFY(picture.open(QIODevice::WriteOnly) && picture.resize(72'000'054));
        picture.close();
        const QByteArray oldHome = qgetenv("HOME");
        // Set before the dialog is made, so that its side bar shows the long folder name.
        qputenv("HOME", QByteArray::fromStdString(home));

        app::FrmMirelith window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Problems are gathered here and checked after the dialog has gone: a failing QVERIFY
        // inside the callback would return from the callback alone and leave the dialog open.
        QStringList cut;
        int rows = 0;
        ModalCloser closer([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            auto* list = dialog ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
            auto* sidebar = dialog ? dialog->findChild<QListView*>(QStringLiteral("sidebar")) : nullptr;
            if (!list || !sidebar) {
                cut << QStringLiteral("no file list or side bar");
                widget->close();
                return;
            }
            // The dialog opens where the last one in this process was; the columns were sized then.
            dialog->setDirectory(QString::fromStdString(pictures));
            // The dialog's model reads a folder in the background, so the widths mean nothing
            // until both entries, the file and the subfolder, are there. The result is dropped
            // because a timeout shows in the row count, which is checked at the end.
            static_cast<void>(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 2; }));
            rows = list->model()->rowCount(list->rootIndex());
            const QHeaderView* header = list->header();
            // QTreeView makes sizeHintForColumn protected while the base class has it public,
            // hence the pointer to the base.
            const auto* view = static_cast<const QAbstractItemView*>(list);
            int total = 0;
            for (int column = 0; column < header->count(); ++column) {
                const int size = header->sectionSize(column);
                // The wider of content and title counts: with hints of 95 and 60, a column 80 wide
                // is reported as 80 < 95.
                const int needed = std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
                if (size < needed) {
                    cut << QStringLiteral("column %1: %2 < %3").arg(column).arg(size).arg(needed);
                }
                total += size;
            }
            // Columns that are each wide enough can still run past the list together, and the last
            // ones would then be reached only by scrolling.
            if (total > list->viewport()->width()) {
                cut << QStringLiteral("columns %1 > list %2").arg(total).arg(list->viewport()->width());
            }
            const int sidebarNeeds = sidebar->sizeHintForColumn(0);
            if (sidebar->viewport()->width() < sidebarNeeds) {
                cut << QStringLiteral("side bar %1 < %2").arg(sidebar->viewport()->width()).arg(sidebarNeeds);
            }
            dialog->reject();
        });
        window.findChild<QAction*>(QStringLiteral("OpenImageFile"))->trigger();
        // Put back before the checks, so a failure here does not leave the temporary home folder
        // to later tests.
        qputenv("HOME", oldHome);
        QVERIFY(closer.acted());
        // Checked before the cut columns, since widths measured on a half-read folder would prove
        // nothing.
        QCOMPARE(rows, 2);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(QtDialogsTest)
#include "qt_dialogs_test.moc"
