#include "app/qt_dialogs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <QWidget>

#include <algorithm>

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

// The widest of texts as a column of view lays them out, margins included.
int widestCell(const QTreeView& view, int column, const QStringList& texts) {
    const QAbstractItemDelegate* delegate = view.itemDelegateForColumn(column);
    if (delegate == nullptr) {
        delegate = view.itemDelegate();
    }
    QStandardItemModel samples(static_cast<int>(texts.size()), 1);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.font = view.font();
    option.fontMetrics = view.fontMetrics();
    int widest = 0;
    for (int row = 0; row < samples.rowCount(); ++row) {
        const QModelIndex index = samples.index(row, 0);
        samples.setData(index, texts[row]);
        widest = std::max(widest, delegate->sizeHint(option, index).width());
    }
    return widest;
}

// What the file list's Size, Type and Date Modified columns show, at their widest: the system
// locale's sizes and dates, and the types of folders and of the files the filter lets through.
QList<QStringList> columnSamples(const std::string& filter) {
    const QLocale locale = QLocale::system();
    QStringList sizes{locale.formattedDataSize(1000)};
    for (qint64 unit = 1024; unit <= (qint64{1} << 40); unit <<= 10) {
        sizes << locale.formattedDataSize(unit * 1023 + unit * 99 / 100);
    }
    QStringList types{QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms")};
    if (!filter.empty()) {
        types << QMimeDatabase()
                     .mimeTypeForFile(QStringLiteral("name") + QString::fromStdString(filter),
                                      QMimeDatabase::MatchExtension)
                     .comment();
    }
    QStringList dates;
    for (int month = 1; month <= 12; ++month) {
        dates << locale.toString(QDateTime(QDate(2000, month, 28), QTime(23, 58)), QLocale::ShortFormat);
    }
    return {sizes, types, dates};
}

// Qt's own dialog opens at a size of its own and sizes its columns from sample texts of its own
// ("mp3Folder" for a type), which cuts "Windows BMP image", sizes in MiB and dates, and its side
// bar cuts a home folder's longer name. Once the dialog is laid out, just before it is first
// shown, its columns and side bar are made as wide as what they show and the dialog as wide as
// they need.
class FileDialogFit : public QObject {
public:
    FileDialogFit(QFileDialog& dialog, const std::string& filter) : dialog_(dialog), filter_(filter) {
        dialog.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &dialog_ && event->type() == QEvent::Show) {
            dialog_.removeEventFilter(this);
            fit();
        }
        return false;
    }

private:
    void fit() {
        auto* list = dialog_.findChild<QTreeView*>(QStringLiteral("treeView"));
        auto* sidebar = dialog_.findChild<QListView*>(QStringLiteral("sidebar"));
        auto* splitter = dialog_.findChild<QSplitter*>(QStringLiteral("splitter"));
        if (list == nullptr || sidebar == nullptr || splitter == nullptr || splitter->count() != 2) {
            return;
        }
        QHeaderView* header = list->header();
        const QList<QStringList> samples = columnSamples(filter_);
        int columns = 0;
        for (int column = 0; column < header->count(); ++column) {
            int width = header->sectionSize(column);
            if (column >= 1 && column <= samples.size()) {
                width =
                    std::max({width, header->sectionSizeHint(column), widestCell(*list, column, samples[column - 1])});
                header->resizeSection(column, width);
            }
            columns += width;
        }
        // Room for a scroll bar, which a long folder brings.
        const int listGrowth =
            std::max(0, columns + list->verticalScrollBar()->sizeHint().width() - list->viewport()->width());
        const int sidebarWidth = std::max(sidebar->width(), sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth());
        const int sidebarGrowth = sidebarWidth - sidebar->width();
        const int available = dialog_.screen()->availableGeometry().width();
        const int width = std::min(dialog_.width() + listGrowth + sidebarGrowth, available);
        const int growth = width - dialog_.width();
        if (growth <= 0) {
            return;
        }
        // The dialog centres itself over the window once it has handled this event.
        dialog_.resize(width, dialog_.height());
        const int panes = splitter->width() - splitter->handleWidth();
        splitter->setSizes({sidebarWidth, panes - sidebarWidth});
    }

    QFileDialog& dialog_;
    std::string filter_;
};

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
    const FileDialogFit fit(dialog, filter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}

} // namespace mirelith::app
