/*
 * Builds the modal dialog that asks for a passphrase and runs it for the Hide and Reveal commands.
 * Hide adds a second field, a line that says when the two differ, and a choice of form; Reveal has
 * the one field, so code that serves both tests the pointers to the extra widgets for null. Edits
 * in either field lead to fieldsChanged, which enables OK only for a non-empty passphrase that
 * matches its repeat. The ask functions give the caller a result only after the dialog is
 * accepted.
 */
#include "app/passphrase_dialog.h"

#include "app/passphrase_field.h"
#include "app/wait_cursor.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace mirelith::app {
namespace {

// Set on the label by the constructor and looked for by differAccessible; the two must agree, or
// the line is announced as an ordinary label.
constexpr const char* kDifferName = "lblDiffer";

// The line that says the two passphrases differ is a notification for a screen reader, which
// says one as it comes into view; a label's text changing in place is not said.
class DifferAccessible : public QAccessibleWidget {
public:
    explicit DifferAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Notification), label_(label) {}

    // The name is read from the label at each call, so it follows setText with nothing to update
    // here.
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? label_->text() : QAccessibleWidget::text(kind);
    }

private:
    QLabel* label_;
};

// Qt offers its factories objects of many kinds, so the object name narrows this one to the single
// label. For the rest, null lets Qt go on to its other factories.
QAccessibleInterface* differAccessible(const QString& className, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    if (className == QLatin1String("QLabel") && label != nullptr && label->objectName() == QLatin1String(kDifferName)) {
        return new DifferAccessible(label);
    }
    return nullptr;
}

// A line under a choice saying what it protects and what not, in the dialog's own colours.
QLabel* explanation(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setIndent(20);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The buddy turns the caption's ampersand into a shortcut to the field: "&Passphrase" focuses it
// on Alt+P. A screen reader gets name instead, which has no ampersand.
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
        // A local static is initialised once, so the first Hide dialog installs the factory for
        // the whole process. It is done before the label exists, as Qt keeps the interface it
        // first makes for an object.
        static const bool spokenAsInstalled = [] {
            QAccessible::installFactory(differAccessible);
            return true;
        }();
        (void)spokenAsInstalled;
        // The line's room is kept by a holder while the line is hidden, so the dialog does not jump.
        auto* room = new QWidget(this);
        auto* roomLayout = new QVBoxLayout(room);
        // Default margins would need more than the one line of height set below, and the dialog
        // would grow as the line appears.
        roomLayout->setContentsMargins(0, 0, 0, 0);
        differ_ = new QLabel(room);
        differ_->setObjectName(QString::fromLatin1(kDifferName));
        QFont bold = differ_->font();
        bold.setBold(true);
        differ_->setFont(bold);
        room->setMinimumHeight(QFontMetrics(bold).height());
        roomLayout->addWidget(differ_);
        fields->addRow(QString(), room);

        auto* choice = new QGroupBox(tr("Keep the message"), this);
        auto* choices = new QVBoxLayout(choice);
        concealed_ = new QRadioButton(tr("concealed"), choice);
        concealed_->setObjectName(QStringLiteral("optConcealed"));
        // Radio buttons with one parent exclude each other, so with this one checked at the start
        // exactly one is on, and form() need only look at the other.
        concealed_->setChecked(true);
        sealed_ = new QRadioButton(tr("sealed in the ordinary format"), choice);
        sealed_->setObjectName(QStringLiteral("optSealed"));
        // Each choice is said with what it protects, as it is read beneath it.
        auto addChoice = [&](QRadioButton* button, const QString& text) {
            button->setAccessibleDescription(text);
            choices->addWidget(button);
            choices->addWidget(explanation(text, choice));
        };
        addChoice(concealed_, tr("Spread over the picture where only the passphrase finds it: no reader sees a "
                                 "message. Statistics can still show the picture was changed."));
        addChoice(sealed_, tr("Readable by any reader of the format, and seen as a message by anyone; only its "
                              "content is protected."));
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
    // Starts with OK disabled, as the fields are empty. It uses buttons_ without a test, so no
    // field's text may be changed before the buttons exist.
    fieldsChanged();
    passphrase_->setFocus();
}

void PassphraseDialog::fieldsChanged() {
    // Compared where they lie: no copy of either is made.
    const bool empty = passphrase_->text().isEmpty();
    // "abc" with an empty repeat differs, which disables OK, but the line stays hidden until the
    // repeat has text; "abc" with "abd" shows it. With no second field nothing can differ.
    const bool differ = again_ != nullptr && passphrase_->text() != again_->text();
    if (differ_ != nullptr) {
        const QString said = differ && !again_->text().isEmpty() ? tr("The passphrases differ.") : QString();
        differ_->setText(said);
        differ_->setVisible(!said.isEmpty());
        // Said again with the field's focus, and by a screen reader's "where am I".
        again_->setAccessibleDescription(said);
    }
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(!empty && !differ);
}

// Without the choice, as in a Reveal dialog, the answer is Concealed.
PassphraseForm PassphraseDialog::form() const {
    return sealed_ != nullptr && sealed_->isChecked() ? PassphraseForm::Sealed : PassphraseForm::Concealed;
}

void PassphraseDialog::takePassphrase(seal::SecretBytes& passphrase) {
    // Keeps a text change made by take from reaching fieldsChanged while the repeat still holds
    // its text.
    const QSignalBlocker quiet(passphrase_);
    passphrase_->take(passphrase);
    if (again_ != nullptr) {
        again_->wipe();
    }
}

bool QtPassphraseDialogs::askHidePassphrase(const std::string& note, seal::SecretBytes& passphrase,
                                            PassphraseForm& form) {
    // After the window closes, no dialog opens and the command gets the same answer as for Cancel.
    // On false, passphrase and form are left untouched.
    if (pump_.stopped()) {
        return false;
    }
    // Declared before the dialog, so it outlasts it.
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
    // Only the passphrase is handed back, as this dialog offers no choice of form.
    dialog.takePassphrase(passphrase);
    return true;
}

} // namespace mirelith::app
