#include "app/frm_mirelith.h"
#include "app/qt_dialogs.h"
#include "carrier_fixtures.h"
#include "modal_closer.h"
#include "temp_dir.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace mirelith;
using mirelith::app::QtDialogs;
using mirelith::testing::ModalCloser;

namespace {

// What a message box showed, read just before it is closed with OK.
struct SeenMessage {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::TextFormat format = Qt::AutoText;
};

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

} // namespace

class QtDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void messageBoxIconFollowsStyle_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("icon");
        QTest::newRow("16") << 16 << int(QMessageBox::Critical);
        QTest::newRow("48") << 48 << int(QMessageBox::Warning);
        QTest::newRow("64") << 64 << int(QMessageBox::Information);
    }
    void messageBoxIconFollowsStyle() {
        QFETCH(int, style);
        QFETCH(int, icon);
        QWidget parent;
        QtDialogs dialogs(&parent);
        SeenMessage seen;
        auto closer = closeMessageWithOk(seen);
        dialogs.showMessage("/tmp/<b>odd</b>.bmp: not a BMP file", "Title", static_cast<MessageStyle>(style));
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
        QTest::newRow("name outside ASCII") << QStringLiteral("b\u00E5t \u00E6\u00F8.bmp");
    }
    void realFileDialogChoosesImage() {
        QFETCH(QString, name);
        testing::TempDir folder;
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
            if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                fieldText = field->text();
                // selectFile leaves the field alone while it has the focus, as it may by now.
                field->clearFocus();
            }
            if (name.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(QFile::decodeName(QByteArray::fromStdString(path)));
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
        QCOMPARE(window.state().strCipherPath,
                 name.isEmpty() ? std::string() : path.substr(0, path.size() - 4) + "b.bmp");
    }
};

QTEST_MAIN(QtDialogsTest)
#include "qt_dialogs_test.moc"
