#include "app/frm_mirelith.h"

#include "app/activation_keeper.h"
#include "app/file_drop.h"
#include "app/fixed_frame.h"
#include "app/focus_said_first.h"
#include "app/passphrase_dialog.h"
#include "app/picture_box_widget.h"
#include "app/qt_command_host.h"
#include "app/qt_dialogs.h"
#include "app/qt_work_thread.h"
#include "app/taskbar_hint.h"
#include "app/text_box.h"
#include "app/wait_cursor.h"
#include "window/passphrase_commands.h"
#include "window/window_controller.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <cmath>

namespace mirelith::app {
namespace {

constexpr int kClientWidth = 973;
constexpr int kClientHeight = 642;
constexpr int kMaxTypedKey = 26;

// The form was laid out in twips, 15 to a pixel.
QRect twips(int left, int top, int width, int height) {
    return {left / 15, top / 15, width / 15, height / 15};
}

// The designed family first; where it is missing the system's sans serif stands in.
QFont designFont(qreal points, bool bold) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The application's font with every property set, so a frame's font does not pass to the box.
QFont toolkitFont() {
    QFont font = QApplication::font();
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

// A frame's caption sits on its top border, as the controls' places assume.
QStyle* frameStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = QStyleFactory::create(QStringLiteral("Windows"));
        if (!style) {
            return QApplication::style();
        }
        // Outlives every window, and goes with the application.
        style->setParent(qApp);
    }
    return style;
}

template <typename Control> Control* place(Control* control, const char* name, const QRect& geometry) {
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    return control;
}

QGroupBox* makeFrame(QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
    auto* frame = place(new QGroupBox(caption, parent), name, geometry);
    frame->setFont(designFont(9.75, true));
    frame->setStyle(frameStyle());
    return frame;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
    auto* button = place(new QPushButton(caption, parent), name, geometry);
    button->setFont(designFont(8.25, true));
    // Enter presses the focused button, as Space does. Qt does that on its own only in a dialog.
    button->setAutoDefault(true);
    return button;
}

QPlainTextEdit* makeMessageBox(QWidget* parent, const char* name) {
    auto* box = place(new QPlainTextEdit(parent), name, twips(240, 360, 5895, 3135));
    box->setFont(toolkitFont());
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setTabChangesFocus(true);
    return box;
}

// The controls' places are whole multiples of 8 pixels from the client area's corner, which at the
// usual scales (1.25, 1.5, 1.75, 2) fall on whole device pixels only if the corner does. The menu
// bar above it grows to the next height that does, or every one-pixel border along a box falls
// between two device pixels and the box's inside paints over it.
int alignedMenuHeight(int height, qreal devicePixelRatio) {
    for (int candidate = height; candidate < height + 16; ++candidate) {
        const qreal device = candidate * devicePixelRatio;
        if (qFuzzyCompare(device, std::round(device))) {
            return candidate;
        }
    }
    return height;
}

// The menu bar's own style, so that the line along its bottom is whole at every scale. The bar
// draws that line in pieces, under each item at the item's bottom and under the rest at its own,
// each clipped to its place; a line drawn from pixel to pixel stops a device pixel short of its
// place's edge once a pixel spans more than one. So each piece is drawn a pixel wider on either
// side, to the edges of its clip, and the items are as tall as the bar, which may have grown.
class MenuBarStyle : public QProxyStyle {
public:
    explicit MenuBarStyle(int extraHeight) : extraHeight_(extraHeight) {}

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuBarItem) {
            result.rheight() += extraHeight_;
        }
        return result;
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if ((element == CE_MenuBarItem || element == CE_MenuBarEmptyArea) && item) {
            QStyleOptionMenuItem wider = *item;
            wider.rect.adjust(-1, 0, 1, 0);
            QProxyStyle::drawControl(element, &wider, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    int extraHeight_;
};

QString versionCaption() {
    return QStringLiteral("Mirelith Ver. " MIRELITH_VERSION);
}

} // namespace

FrmMirelith::FrmMirelith(Dialogs* dialogs, QWidget* parent) : FrmMirelith(WindowSeams{dialogs}, parent) {}

FrmMirelith::FrmMirelith(const WindowSeams& seams, QWidget* parent) : QMainWindow(parent) {
    createControls();
    createMenus();
    setControlTabOrder();
    dialogs_ = seams.dialogs ? seams.dialogs : ownDialogs_;
    heldMessages_ = std::make_unique<HeldMessages>(*dialogs_);
    host_ = std::make_unique<QtCommandHost>(
        pictures_, WindowWidgets{keyEdit_, plaintextEdit_, ciphertextEdit_, plaintextPicture_, cipherPicture_},
        *heldMessages_, pump_);
    controller_ = std::make_unique<WindowController>(state_, *host_, *host_, *heldMessages_);
    PassphraseDialogs* passphraseDialogs = seams.passphraseDialogs;
    if (!passphraseDialogs) {
        ownPassphraseDialogs_ = std::make_unique<QtPassphraseDialogs>(this, pump_);
        passphraseDialogs = ownPassphraseDialogs_.get();
    }
    workThread_ = std::make_unique<QtWorkThread>(pump_);
    passphraseCommands_ = std::make_unique<PassphraseCommands>(*controller_, state_, *host_, *host_, *passphraseDialogs,
                                                               *workThread_, seams.keyLimits);
    connectControls();
    takeFileDrops();
    new ActivationKeeper(this);
    new FocusSaidFirst(this);
    setWindowTitle(versionCaption());
    controller_->start();
}

FrmMirelith::~FrmMirelith() = default;

void FrmMirelith::createControls() {
    setObjectName(QStringLiteral("frmMirelith"));
    setWindowTitle(QStringLiteral("Mirelith"));
    // A fixed dialog-like window: title, system menu and close box, no minimize or maximize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    keyFrame_ = makeFrame(client, "Frame5", tr("Key"), twips(120, 240, 14295, 855));
    keyEdit_ = place(new QLineEdit(keyFrame_), "txtKey", twips(240, 360, 7695, 375));
    keyEdit_->setFont(designFont(9.75, false));
    new KeyLengthValidator(kMaxTypedKey, keyEdit_);
    encryptButton_ = makeButton(keyFrame_, "btnEncrypt", tr("Encrypt"), twips(8280, 240, 2775, 495));
    decryptButton_ = makeButton(keyFrame_, "btnDecrypt", tr("Decrypt"), twips(11280, 240, 2775, 495));

    plaintextFrame_ = makeFrame(client, "Frame1", tr("Plaintext Message"), twips(120, 1320, 6375, 3735));
    plaintextEdit_ = makeMessageBox(plaintextFrame_, "txtPlaintext");
    ciphertextFrame_ = makeFrame(client, "Frame2", tr("Ciphertext Message"), twips(120, 5760, 6375, 3735));
    ciphertextEdit_ = makeMessageBox(ciphertextFrame_, "txtCiphertext");

    plaintextImageFrame_ = makeFrame(client, "Frame3", tr("Plaintext Image"), twips(8040, 1320, 6375, 3735));
    plaintextPicture_ = place(new PictureBoxWidget(pictures_.picture(PictureBox::Plaintext),
                                                   plaintextImageFrame_->title(), plaintextImageFrame_),
                              "picPlaintext", twips(240, 360, 5895, 3135));
    cipherImageFrame_ = makeFrame(client, "Frame4", tr("Cipher Image"), twips(8040, 5760, 6375, 3735));
    cipherPicture_ = place(
        new PictureBoxWidget(pictures_.picture(PictureBox::Cipher), cipherImageFrame_->title(), cipherImageFrame_),
        "picCipher", twips(120, 360, 5895, 3135));

    hideButton_ = makeButton(client, "Command1", tr("Hide ==>"), twips(6600, 6840, 1335, 495));
    revealButton_ = makeButton(client, "btnReveal", tr("<== Reveal"), twips(6600, 7920, 1335, 495));

    ownDialogs_ = new QtDialogs(this);
    ownDialogs_->setObjectName(QStringLiteral("CommonDialog1"));
}

void FrmMirelith::createMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    auto addItem = [&](const QString& text, const char* name, void (FrmMirelith::*slot)()) {
        QAction* action = file->addAction(text, this, slot);
        action->setObjectName(QString::fromLatin1(name));
    };
    addItem(tr("&Open Plaintext File"), "mnuOpenPlaintext", &FrmMirelith::openPlaintextFile);
    addItem(tr("Open Image File"), "OpenImageFile", &FrmMirelith::openImageFile);
    addItem(tr("Open Cipher Image"), "mnuOpenCipherImage", &FrmMirelith::openCipherImage);
    file->addSeparator()->setObjectName(QStringLiteral("mnuSep"));
    addItem(tr("&Exit"), "mnuExit", &FrmMirelith::exitProgram);

    // A menu title with no items, acting on nothing.
    QAction* help = menuBar()->addAction(tr("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));

    // After the designed two, on the same line of the bar, so nothing below it moves.
    QMenu* passphrase = menuBar()->addMenu(tr("&Passphrase"));
    passphrase->setObjectName(QStringLiteral("mnuPassphrase"));
    passphrase->addAction(tr("&Hide with Passphrase..."), this, &FrmMirelith::hideWithPassphrase)
        ->setObjectName(QStringLiteral("mnuHideWithPassphrase"));
    passphrase->addAction(tr("&Reveal with Passphrase..."), this, &FrmMirelith::revealWithPassphrase)
        ->setObjectName(QStringLiteral("mnuRevealWithPassphrase"));
    const int natural = menuBar()->sizeHint().height();
    const int aligned = alignedMenuHeight(natural, devicePixelRatioF());
    auto* style = new MenuBarStyle(aligned - natural);
    style->setParent(menuBar());
    menuBar()->setStyle(style);
    menuBar()->setFixedHeight(aligned);
}

void FrmMirelith::setControlTabOrder() {
    // Frames take no focus, so the order runs over the rest by their places.
    QWidget* const order[] = {plaintextEdit_, ciphertextEdit_, plaintextPicture_, hideButton_,   revealButton_,
                              keyEdit_,       cipherPicture_,  decryptButton_,    encryptButton_};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
    plaintextEdit_->setFocus();
}

void FrmMirelith::connectControls() {
    connect(plaintextEdit_, &QPlainTextEdit::textChanged, this, &FrmMirelith::plaintextChanged);
    connect(encryptButton_, &QPushButton::clicked, this, &FrmMirelith::encryptMessage);
    connect(decryptButton_, &QPushButton::clicked, this, &FrmMirelith::decryptMessage);
    connect(hideButton_, &QPushButton::clicked, this, &FrmMirelith::hideMessage);
    connect(revealButton_, &QPushButton::clicked, this, &FrmMirelith::revealMessage);
}

void FrmMirelith::takeFileDrops() {
    // A dropped file opens as its File menu item opens a chosen one.
    auto busy = [this] { return controller_->busy(); };
    auto opens = [this](void (WindowController::*step)(const std::string&)) {
        return [this, step](const std::string& path) { (controller_.get()->*step)(path); };
    };
    new FileDrop(plaintextEdit_->viewport(), DropKind::Plaintext, true, busy,
                 opens(&WindowController::openPlaintextPath));
    new FileDrop(plaintextPicture_, DropKind::Image, false, busy, opens(&WindowController::openImagePath));
    new FileDrop(cipherPicture_, DropKind::Image, false, busy, opens(&WindowController::openCipherPath));
    // The other boxes take dragged text but no file.
    new FileDrop(ciphertextEdit_->viewport(), DropKind::None, true, busy, {});
    new FileDrop(keyEdit_, DropKind::None, true, busy, {});
}

void FrmMirelith::closeEvent(QCloseEvent* event) {
    // Ends at once: a running command stops at its next pump, before it saves anything.
    pump_.stop();
    event->accept();
    QCoreApplication::quit();
}

void FrmMirelith::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        // A window manager sizes a window in steps of its size increment from its base size. Qt
        // makes the step two device pixels from scale 1.5 on, from a base of none, so an odd size
        // (973 × 1.75 = 1703) lost a pixel; from a base of the size itself no step is taken.
        setBaseSize(size());
        keepOutOfTaskbar(*this);
        keepFrameFixed(*this);
    }
}

void FrmMirelith::openPlaintextFile() {
    controller_->openPlaintextFile();
}
void FrmMirelith::openImageFile() {
    controller_->openImageFile();
}
void FrmMirelith::openCipherImage() {
    controller_->openCipherImage();
}
void FrmMirelith::openFiles(const std::vector<FileToOpen>& files) {
    // However many are refused, one box lists them, once all are tried.
    heldMessages_->hold();
    for (const FileToOpen& file : files) {
        if (pump_.stopped()) {
            break;
        }
        switch (file.role) {
        case FileToOpen::Role::Plaintext:
            controller_->openPlaintextPath(file.path);
            break;
        case FileToOpen::Role::Image:
            controller_->openImagePath(file.path);
            break;
        case FileToOpen::Role::Cipher:
            controller_->openCipherPath(file.path);
            break;
        }
    }
    // Nobody is told once the window is closing.
    if (pump_.stopped()) {
        heldMessages_->forget();
    } else {
        heldMessages_->release();
    }
}
void FrmMirelith::exitProgram() {
    close();
}
void FrmMirelith::encryptMessage() {
    controller_->encrypt();
}
void FrmMirelith::decryptMessage() {
    controller_->decrypt();
}
// A click dropped while a command runs pushes and pops a wait cursor on top of the running one's.
void FrmMirelith::hideMessage() {
    const WaitCursor wait;
    controller_->hide();
}
void FrmMirelith::revealMessage() {
    const WaitCursor wait;
    controller_->reveal();
}
// The wait cursor stays up while the key is derived; the dialogs and message boxes show the arrow.
void FrmMirelith::hideWithPassphrase() {
    const WaitCursor wait;
    passphraseCommands_->hide();
}
void FrmMirelith::revealWithPassphrase() {
    const WaitCursor wait;
    passphraseCommands_->reveal();
}
void FrmMirelith::plaintextChanged() {
    controller_->plaintextChanged();
}

} // namespace mirelith::app
