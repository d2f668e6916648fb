#include "app/qt_dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QWidget>

namespace mirelith::app {
namespace {

QMessageBox::Icon iconFor(MessageStyle style) {
    switch (style) {
    case MessageStyle::Error:
        return QMessageBox::Critical;
    case MessageStyle::Warning:
        return QMessageBox::Warning;
    case MessageStyle::Information:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// Qt's file dialog stores the folders and files it was used on in the user's QtProject.conf
// when it closes, and reads them back when it opens; nothing here is kept between runs, so
// the user's settings live in a folder that cannot exist (mkpath fails under /dev/null, for
// root too) and are neither read nor written.
void keepNoSettings() {
    const QString nowhere = QStringLiteral("/dev/null");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}

} // namespace

QString nameFilterFor(const std::string& filter) {
    const QString extension = QString::fromStdString(filter);
    if (extension.isEmpty()) {
        return QStringLiteral("All files (*)");
    }
    const QString pattern = extension.startsWith(u'.') ? u'*' + extension : extension;
    return QStringLiteral("%1 (%2)").arg(extension, pattern);
}

QtDialogs::QtDialogs(QWidget* window) : QObject(window), window_(window) {
    keepNoSettings();
}

void QtDialogs::showMessage(const std::string& text, const std::string& title, MessageStyle style) {
    // Messages carry file paths, which are in the file-name encoding.
    QMessageBox box(iconFor(style), QString::fromLocal8Bit(title), QString::fromLocal8Bit(text), QMessageBox::Ok,
                    window_);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void QtDialogs::postMessage(const std::string& text, const std::string& title, MessageStyle style) {
    auto* box = new QMessageBox(iconFor(style), QString::fromLocal8Bit(title), QString::fromLocal8Bit(text),
                                QMessageBox::Ok, window_);
    box->setTextFormat(Qt::PlainText);
    // A modal box would leave the window deaf to its close box until this one is closed.
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

std::string QtDialogs::chooseOpenFile(const std::string& title, const std::string& initialName,
                                      const std::string& filter) {
    QFileDialog dialog(window_, QString::fromStdString(title));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name that does not exist is handed back, and opening it reports why it failed.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog shows the initial name in its file-name field; native ones may not.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(nameFilterFor(filter));
    dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(initialName)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}

} // namespace mirelith::app
