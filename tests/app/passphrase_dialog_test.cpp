// The passphrase dialog itself: what it shows, what a screen reader names, when OK can be
// pressed, the keys that end it, and that the passphrase leaves it only in locked memory.
#include "app/passphrase_dialog.h"
#include "app/passphrase_field.h"
#include "modal_closer.h"
#include "seal/sealing.h"
#include "secret_passphrase.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

using namespace mirelith;
using app::PassphraseDialog;
using app::PassphraseField;
using testing::ModalCloser;

namespace {

// Drives the passphrase dialog at two levels: built directly, to inspect its widgets, and through
// QtPassphraseDialogs, whose calls block until a ModalCloser set up beforehand has answered. The
// helpers here find the dialog's parts by object name, button role or label buddy, so renaming a
// widget breaks the tests. The passphrase comes back in a SecretBytes buffer made by the caller.
// The memory tests first prove that a scan finds the typed text and then that it no longer does,
// so their order of steps matters.
PassphraseField* field(QWidget* dialog, const char* name) {
    return dialog->findChild<PassphraseField*>(QString::fromLatin1(name));
}

// Found by its standard role, not by name or text, so a translated or renamed button is still
// found. A dialog without a button box would crash here.
QPushButton* okButton(QWidget* dialog) {
    return dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

// Goes by the buddy link, which is what ties a label's access key to its field. A field without a
// label gives null, which shownText() turns into an empty string, so the comparison fails with a
// message instead of crashing.
QLabel* labelFor(QWidget* dialog, QWidget* buddy) {
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->buddy() == buddy) {
            return label;
        }
    }
    return nullptr;
}

// Drops the access key mark, so that "&Passphrase" compares equal to "Passphrase".
QString shownText(const QLabel* label) {
    return label ? QString(label->text()).remove(u'&') : QString();
}

// A buffer with room for the longest passphrase. The tests expect its size afterwards to be the
// number of UTF-8 bytes typed, or zero after a cancel.
seal::SecretBytes room() {
    return std::move(seal::SecretBytes::allocate(seal::kMaxPassphraseBytes).value());
}

} // namespace

class PassphraseDialogTest : public QObject {
    Q_OBJECT
private slots:
    void hideDialogAsAPersonAndAScreenReaderMeetIt() {
        QWidget window;
        // The parent is declared first, so the dialog is destroyed before it. The other way round,
        // the parent would delete a dialog that lives on the stack.
        PassphraseDialog dialog(PassphraseDialog::Purpose::Hide, QString(), &window);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Hide with Passphrase"));
        QVERIFY(dialog.isModal());
        const struct {
            const char* name;
            const char* spoken;
        } fields[] = {{"txtPassphrase", "Passphrase"}, {"txtPassphraseAgain", "Passphrase again"}};
        // The name a screen reader speaks and the label on the screen must be the same words, so
        // both are compared with one string.
        for (const auto& expected : fields) {
            PassphraseField* edit = field(&dialog, expected.name);
            QVERIFY2(edit, expected.name);
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
            QCOMPARE(edit->accessibleName(), QString::fromLatin1(expected.spoken));
            QCOMPARE(shownText(labelFor(&dialog, edit)), QString::fromLatin1(expected.spoken));
        }
        auto* concealed = dialog.findChild<QRadioButton*>(QStringLiteral("optConcealed"));
        auto* sealed = dialog.findChild<QRadioButton*>(QStringLiteral("optSealed"));
        QCOMPARE(concealed->text(), QStringLiteral("concealed"));
        QCOMPARE(sealed->text(), QStringLiteral("sealed in the ordinary format"));
        // Concealed is the choice when nobody touches the buttons, and form() follows the click
        // that comes next.
        QVERIFY(concealed->isChecked());
        QCOMPARE(dialog.form(), PassphraseForm::Concealed);
        sealed->click();
        QCOMPARE(dialog.form(), PassphraseForm::Sealed);
        QVERIFY(!okButton(&dialog)->isEnabled());
        // With no note to show, the label is not made at all, rather than left empty.
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("lblNote")) == nullptr);
    }

    void revealDialogAsksOnce() {
        QWidget window;
        PassphraseDialog dialog(PassphraseDialog::Purpose::Reveal, QString(), &window);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Reveal with Passphrase"));
        // No second field and no choice of form: a single typed character is then enough to enable
        // OK.
        QCOMPARE(dialog.findChildren<PassphraseField*>().size(), 1);
        QVERIFY(dialog.findChildren<QRadioButton*>().isEmpty());
        QCOMPARE(field(&dialog, "txtPassphrase")->accessibleName(), QStringLiteral("Passphrase"));
        QVERIFY(!okButton(&dialog)->isEnabled());
        QTest::keyClicks(field(&dialog, "txtPassphrase"), QStringLiteral("x"));
        QVERIFY(okButton(&dialog)->isEnabled());
    }

    // A screen reader is told a passphrase field is one, with its name and focus, but no text: Qt
    // tells a masked field's typed characters in its text events. The line that says the two
    // differ is a notification that comes into view; each choice says what it protects.
    void aScreenReaderHearsNoPassphraseAndIsToldTheyDiffer() {
        QWidget window;
        PassphraseDialog dialog(PassphraseDialog::Purpose::Hide, QString(), &window);
        // A child widget counts as visible only when its window is shown, so the isVisible()
        // checks below need this.
        dialog.show();
        for (const char* name : {"txtPassphrase", "txtPassphraseAgain"}) {
            QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(field(&dialog, name));
            QCOMPARE(spoken->role(), QAccessible::EditableText);
            QVERIFY(spoken->state().passwordEdit);
            // With neither text interface, assistive software has no way to ask the field for its
            // characters.
            QVERIFY(spoken->textInterface() == nullptr);
            QVERIFY(spoken->editableTextInterface() == nullptr);
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(field(&dialog, "txtPassphrase"))->text(QAccessible::Name),
                 QStringLiteral("Passphrase"));

        auto* differ = dialog.findChild<QLabel*>(QStringLiteral("lblDiffer"));
        QAccessibleInterface* notice = QAccessible::queryAccessibleInterface(differ);
        QCOMPARE(notice->role(), QAccessible::Notification);
        // Taken before the notice appears and compared once it has come and gone, so a layout that
        // grew for it and stayed that way would fail.
        const QSize before = dialog.size();
        QVERIFY(!differ->isVisible());
        QTest::keyClicks(field(&dialog, "txtPassphrase"), QStringLiteral("abc"));
        QTest::keyClicks(field(&dialog, "txtPassphraseAgain"), QStringLiteral("abd"));
        QVERIFY(differ->isVisible());
        QCOMPARE(notice->text(QAccessible::Name), QStringLiteral("The passphrases differ."));
        // The notice is also the description of the second field, so a user whose focus is there
        // can be told of it. It must go when the texts agree.
        QCOMPARE(field(&dialog, "txtPassphraseAgain")->accessibleDescription(),
                 QStringLiteral("The passphrases differ."));
        // Backspace turns "abd" into "ab" and the c makes it "abc", equal to the first field.
        QTest::keyClick(field(&dialog, "txtPassphraseAgain"), Qt::Key_Backspace);
        QTest::keyClicks(field(&dialog, "txtPassphraseAgain"), QStringLiteral("c"));
        QVERIFY(!differ->isVisible());
        QVERIFY(field(&dialog, "txtPassphraseAgain")->accessibleDescription().isEmpty());
        QCOMPARE(dialog.size(), before);

        for (QRadioButton* choice : dialog.findChildren<QRadioButton*>()) {
            // The length tells a real explanation from a repeat of the button's short label,
            // without fixing its wording.
            QVERIFY2(QAccessible::queryAccessibleInterface(choice)->text(QAccessible::Description).size() > 40,
                     qPrintable(choice->text()));
        }
    }

    void aNoteIsShownWhenThereIsOne() {
        QWidget window;
        PassphraseDialog dialog(PassphraseDialog::Purpose::Hide, QStringLiteral("Warning: flat."), &window);
        auto* note = dialog.findChild<QLabel*>(QStringLiteral("lblNote"));
        QVERIFY(note);
        QCOMPARE(note->text(), QStringLiteral("Warning: flat."));
    }

    void okOnlyForTwoEqualPassphrases_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("differNote");
        QTest::newRow("both empty") << ""
                                    << "" << false << false;
        // An empty second field disables OK but shows no notice, as the user may not have reached
        // it yet. The next row is not its mirror: text in the second field alone does count as a
        // difference.
        QTest::newRow("only the first") << "abc"
                                        << "" << false << false;
        QTest::newRow("only the second") << ""
                                         << "abc" << false << true;
        QTest::newRow("different") << "abc"
                                   << "abd" << false << true;
        // Catches a comparison that stops at the end of the shorter text.
        QTest::newRow("a prefix") << "abc"
                                  << "ab" << false << true;
        QTest::newRow("equal") << "abc"
                               << "abc" << true << false;
        QTest::newRow("equal outside ASCII")
            << QStringLiteral("\u00e9\u03a9") << QStringLiteral("\u00e9\u03a9") << true << false;
    }
    void okOnlyForTwoEqualPassphrases() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, ok);
        QFETCH(bool, differNote);
        QWidget window;
        PassphraseDialog dialog(PassphraseDialog::Purpose::Hide, QString(), &window);
        for (QChar c : first) {
            // keyClicks() narrows each character to Latin-1, which would lose U+03A9. Here the
            // character travels as the text of the key event, and the key code says nothing.
            QTest::sendKeyEvent(QTest::Click, field(&dialog, "txtPassphrase"), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        }
        for (QChar c : second) {
            QTest::sendKeyEvent(QTest::Click, field(&dialog, "txtPassphraseAgain"), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        }
        QCOMPARE(okButton(&dialog)->isEnabled(), ok);
        // Reads the label's text and not its visibility, because this dialog is not shown and
        // isVisible() would be false in every row.
        const QString note = dialog.findChild<QLabel*>(QStringLiteral("lblDiffer"))->text();
        QCOMPARE(note, differNote ? QStringLiteral("The passphrases differ.") : QString());
    }

    // Through the window's dialogs, as the commands ask: Enter confirms once OK can be pressed,
    // Escape cancels and hands back nothing.
    void enterConfirmsAndEscapeCancels_data() {
        QTest::addColumn<bool>("same");
        QTest::addColumn<bool>("sealed");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Enter, concealed") << true << false << false << true;
        QTest::newRow("Enter, sealed") << true << true << false << true;
        QTest::newRow("Enter while they differ, then Escape") << false << false << false << false;
        QTest::newRow("Escape with both typed") << true << true << true << false;
    }
    void enterConfirmsAndEscapeCancels() {
        QFETCH(bool, same);
        QFETCH(bool, sealed);
        QFETCH(bool, escape);
        QFETCH(bool, accepted);
        QWidget window;
        app::EventPump pump;
        app::QtPassphraseDialogs dialogs(&window, pump);
        bool stayedOpen = false;
        // Must exist before the ask call below, which does not return until the dialog is closed.
        // Capturing by reference works because the lambda runs inside that call.
        ModalCloser closer([&](QWidget* modal) {
            testing::typeSecret(field(modal, "txtPassphrase"));
            QWidget* again = field(modal, "txtPassphraseAgain");
            testing::typeSecret(again);
            if (!same) {
                // Takes the last character off the second field, so the two differ by length.
                QTest::keyClick(again, Qt::Key_Backspace);
            }
            if (sealed) {
                modal->findChild<QRadioButton*>(QStringLiteral("optSealed"))->click();
            }
            QTest::keyClick(again, escape ? Qt::Key_Escape : Qt::Key_Return);
            // An accepted or cancelled dialog is already hidden here. One still visible has
            // refused Enter, and without this Escape the ask call would not return.
            if (modal->isVisible()) {
                stayedOpen = true;
                QTest::keyClick(again, Qt::Key_Escape);
            }
        });
        seal::SecretBytes passphrase = room();
        PassphraseForm form = PassphraseForm::Concealed;
        QCOMPARE(dialogs.askHidePassphrase({}, passphrase, form), accepted);
        QVERIFY(closer.acted());
        // Only the row with differing fields may keep the dialog open after its first key.
        QCOMPARE(stayedOpen, !same);
        if (accepted) {
            QCOMPARE(form, sealed ? PassphraseForm::Sealed : PassphraseForm::Concealed);
            // The expected bytes are stored XORed with a key and undone one at a time, so the
            // comparison does not build a second plain copy in memory. With a key of 0x5A, for
            // example, the letter a (0x61) would be stored as 0x3B.
            const testing::ScrambledBytes utf8 = testing::secretUtf8();
            QCOMPARE(passphrase.size(), utf8.bytes.size());
            for (std::size_t i = 0; i < utf8.bytes.size(); ++i) {
                QCOMPARE(passphrase.data()[i], static_cast<std::uint8_t>(utf8.bytes[i] ^ utf8.key));
            }
        } else {
            // After a cancel the caller's buffer is empty and its form keeps the value it had
            // before the call.
            QVERIFY(passphrase.empty());
            QCOMPARE(form, PassphraseForm::Concealed);
        }
    }

    void revealEnterAndEscape_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Enter") << false;
        QTest::newRow("Escape") << true;
    }
    void revealEnterAndEscape() {
        QFETCH(bool, escape);
        QWidget window;
        app::EventPump pump;
        app::QtPassphraseDialogs dialogs(&window, pump);
        ModalCloser closer([&](QWidget* modal) {
            QTest::keyClicks(field(modal, "txtPassphrase"), QStringLiteral("open sesame"));
            QTest::keyClick(field(modal, "txtPassphrase"), escape ? Qt::Key_Escape : Qt::Key_Return);
        });
        seal::SecretBytes passphrase = room();
        QCOMPARE(dialogs.askRevealPassphrase(passphrase), !escape);
        // The whole text is compared, so a cancel that left part of it behind would fail as well.
        QCOMPARE(std::string(passphrase.view()), escape ? std::string() : std::string("open sesame"));
    }

    // Once taken, nothing of the passphrase is left in the process but in locked memory: not in
    // the field, its undo history, the clipboard or freed memory. (A plain line edit leaves both
    // the text and the history.)
    void takenPassphraseLeavesNothingBehind() {
        // A known text on the clipboard, so the check at the end shows whether Ctrl+C in a field
        // replaced it.
        QApplication::clipboard()->setText(QStringLiteral("earlier"));
        seal::SecretBytes passphrase = room();
        {
            QWidget window;
            PassphraseDialog dialog(PassphraseDialog::Purpose::Hide, QString(), &window);
            PassphraseField* first = field(&dialog, "txtPassphrase");
            PassphraseField* again = field(&dialog, "txtPassphraseAgain");
            // Typed with slips mended, as people type.
            testing::typeSecret(first);
            // Typed and deleted again, so the undo history holds more than the final text.
            QTest::keyClicks(first, QStringLiteral("xy"));
            QTest::keyClick(first, Qt::Key_Backspace);
            QTest::keyClick(first, Qt::Key_Backspace);
            testing::typeSecret(again);
            for (PassphraseField* edit : {first, again}) {
                // Select all and copy, which a masked field must not obey. End then drops the
                // selection.
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
                QTest::keyClick(edit, Qt::Key_End);
            }
            QVERIFY(okButton(&dialog)->isEnabled());
            // The scans see what is there to see: the text, and the history's characters 16 bytes
            // apart.
            QVERIFY(testing::writableMemoryHolds(testing::secretUtf16()));
            // Looks for the 2-byte characters 16 bytes apart, so character 3 would lie 48 bytes
            // after the first. Without these two positive scans, the negative ones below could
            // pass because the scan finds nothing at all.
            QVERIFY(testing::writableMemoryHoldsSpread(testing::secretUtf16(), 2, 16));

            dialog.takePassphrase(passphrase);
            for (PassphraseField* edit : {first, again}) {
                QVERIFY(edit->text().isEmpty());
                QVERIFY(!edit->isUndoAvailable());
            }
            // Scanned while the dialog still exists, and again after the block, when its memory
            // has been freed. Each scan can catch a copy the other would miss.
            QVERIFY(!testing::secretLeftInMemory());
        }
        QCOMPARE(passphrase.size(), testing::secretUtf8().bytes.size());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("earlier"));
        QVERIFY(!testing::holdsSecret(QApplication::clipboard()->text(QClipboard::Selection)));
        QVERIFY(!testing::secretLeftInMemory());
        // The buffer holds the UTF-8 form on purpose up to here, so that form is looked for only
        // after the buffer has been given up.
        passphrase = seal::SecretBytes();
        QVERIFY(!testing::writableMemoryHolds(testing::secretUtf8()));
    }

    // A cancelled dialog wipes its fields too.
    void cancelledDialogLeavesNothingBehind() {
        {
            QWidget window;
            PassphraseDialog dialog(PassphraseDialog::Purpose::Reveal, QString(), &window);
            testing::typeSecret(field(&dialog, "txtPassphrase"));
            QVERIFY(testing::writableMemoryHolds(testing::secretUtf16()));
        }
        // The dialog went out of scope with no call to takePassphrase(), so its destruction alone
        // has to wipe the field.
        QVERIFY(!testing::secretLeftInMemory());
    }

    void utf8OfEveryKindOfUnit() {
        // One, two and three byte characters, then the pair D83D DE00, which makes U+1F600 in four
        // bytes, then a high surrogate followed by b and a low one at the end. Each lone surrogate
        // becomes U+FFFD, or EF BF BD.
        const char16_t units[] = {u'a', 0xe9, 0x20ac, 0xD83D, 0xDE00, 0xD800, u'b', 0xDC00};
        // Three bytes for each unit is the most that can be needed: a surrogate pair takes four
        // bytes for two units. Here 8 units give room for 24 bytes, and 17 are used.
        std::uint8_t out[3 * std::size(units)];
        const std::size_t n = app::utf16ToUtf8(units, std::size(units), out);
        // The length is passed because the output has no terminating zero. The expected literal is
        // split so that \xbd does not take in the b, which is a hex digit too.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(n)),
                 QByteArray("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd"
                            "b\xef\xbf\xbd"));
    }
};

QTEST_MAIN(PassphraseDialogTest)
#include "passphrase_dialog_test.moc"
