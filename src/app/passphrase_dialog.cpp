#include "app/passphrase_dialog.h"

#include "app/passphrase_field.h"
#include "app/wait_cursor.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace mirelith::app {
namespace {

// A line under a choice saying what it protects and what not, in the dialog's own colours.
QLabel* explanation(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setIndent(20);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

PassphraseField* addField(QFormLayout* form, const QString& label, const QString& name, const char* objectName,
                          QWidget* parent) {
    auto* field = new PassphraseField(parent);
    field->setObjectName(QString::fromLatin1(objectName));
    field->setAccessibleName(name);
    auto* caption = new QLabel(label, parent);
    caption->setBuddy(field);
    form->addRow(caption, field);
    return field;
}

} // namespace

PassphraseDialog::PassphraseDialog(Purpose purpose, const QString& note, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgPassphrase"));
    setWindowTitle(purpose == Purpose::Hide ? tr("Hide with Passphrase") : tr("Reveal with Passphrase"));
    setModal(true);
    // A fixed dialog: title and close box, nothing to minimize or maximize.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    layout->addLayout(fields);
    passphrase_ = addField(fields, tr("&Passphrase"), tr("Passphrase"), "txtPassphrase", this);
    passphrase_->setMinimumWidth(280);
    connect(passphrase_, &QLineEdit::textChanged, this, &PassphraseDialog::fieldsChanged);

    if (purpose == Purpose::Hide) {
        again_ = addField(fields, tr("Passphrase &again"), tr("Passphrase again"), "txtPassphraseAgain", this);
        connect(again_, &QLineEdit::textChanged, this, &PassphraseDialog::fieldsChanged);
        differ_ = new QLabel(this);
        differ_->setObjectName(QStringLiteral("lblDiffer"));
        // The line is there, empty, while the two agree, so the dialog does not jump.
        differ_->setMinimumHeight(differ_->fontMetrics().height());
        QFont bold = differ_->font();
        bold.setBold(true);
        differ_->setFont(bold);
        fields->addRow(QString(), differ_);

        auto* choice = new QGroupBox(tr("Keep the message"), this);
        auto* choices = new QVBoxLayout(choice);
        concealed_ = new QRadioButton(tr("concealed"), choice);
        concealed_->setObjectName(QStringLiteral("optConcealed"));
        concealed_->setChecked(true);
        sealed_ = new QRadioButton(tr("sealed in the ordinary format"), choice);
        sealed_->setObjectName(QStringLiteral("optSealed"));
        choices->addWidget(concealed_);
        choices->addWidget(explanation(tr("Spread over the picture where only the passphrase finds it: no reader "
                                          "sees a message. Statistics can still show the picture was changed."),
                                       choice));
        choices->addWidget(sealed_);
        choices->addWidget(explanation(tr("Readable by any reader of the format, and seen as a message by anyone; "
                                          "only its content is protected."),
                                       choice));
        layout->addWidget(choice);
        if (!note.isEmpty()) {
            auto* warning = new QLabel(note, this);
            warning->setObjectName(QStringLiteral("lblNote"));
            warning->setWordWrap(true);
            layout->addWidget(warning);
        }
    }

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons_);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    fieldsChanged();
    passphrase_->setFocus();
}

void PassphraseDialog::fieldsChanged() {
    // Compared where they lie: no copy of either is made.
    const bool empty = passphrase_->text().isEmpty();
    const bool differ = again_ != nullptr && passphrase_->text() != again_->text();
    if (differ_ != nullptr) {
        differ_->setText(differ && !again_->text().isEmpty() ? tr("The passphrases differ.") : QString());
    }
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(!empty && !differ);
}

PassphraseForm PassphraseDialog::form() const {
    return sealed_ != nullptr && sealed_->isChecked() ? PassphraseForm::Sealed : PassphraseForm::Concealed;
}

void PassphraseDialog::takePassphrase(seal::SecretBytes& passphrase) {
    const QSignalBlocker quiet(passphrase_);
    passphrase_->take(passphrase);
    if (again_ != nullptr) {
        again_->wipe();
    }
}

bool QtPassphraseDialogs::askHidePassphrase(const std::string& note, seal::SecretBytes& passphrase,
                                            PassphraseForm& form) {
    if (pump_.stopped()) {
        return false;
    }
    const ArrowWhileAsking arrow;
    PassphraseDialog dialog(PassphraseDialog::Purpose::Hide, QString::fromStdString(note), window_);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    form = dialog.form();
    dialog.takePassphrase(passphrase);
    return true;
}

bool QtPassphraseDialogs::askRevealPassphrase(seal::SecretBytes& passphrase) {
    if (pump_.stopped()) {
        return false;
    }
    const ArrowWhileAsking arrow;
    PassphraseDialog dialog(PassphraseDialog::Purpose::Reveal, QString(), window_);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    dialog.takePassphrase(passphrase);
    return true;
}

} // namespace mirelith::app
