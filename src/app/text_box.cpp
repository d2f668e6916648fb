#include "app/text_box.h"

#include "app/cp1252.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>

namespace mirelith::app {

std::string boxTextToBytes(const QString& raw) {
    QString text;
    text.reserve(raw.size());
    for (QChar c : raw) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n') {
            text.append(u"\r\n");
        } else {
            text.append(c);
        }
    }
    return encodeCp1252(text);
}

QString bytesToBoxText(std::string_view bytes) {
    QString text = decodeCp1252(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// toPlainText() would turn a no-break space (code 160) into a plain one; the raw text keeps it.
std::string TextBox::text() const {
    return boxTextToBytes(edit_->document()->toRawText());
}

bool hasLongUnbrokenRun(std::string_view bytes) {
    std::size_t run = 0;
    for (char c : bytes) {
        run = (c == ' ' || c == '\t' || c == '\r' || c == '\n') ? 0 : run + 1;
        if (run > kLongUnbrokenRun) {
            return true;
        }
    }
    return false;
}

void TextBox::setText(std::string_view bytes) {
    // Breaking a long run at word boundaries first costs Qt time that grows with the square of
    // the run (a minute and a half for a 1 MiB word); breaking anywhere costs the same for any
    // text. Such a run is broken anywhere in either mode, so only its neighbours look different.
    edit_->setWordWrapMode(hasLongUnbrokenRun(bytes) ? QTextOption::WrapAnywhere
                                                     : QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit_->setPlainText(bytesToBoxText(bytes));
}

std::string LineBox::text() const {
    return encodeCp1252(edit_->text());
}

void LineBox::setText(std::string_view bytes) {
    // setText() runs the validator too, which is there for the user's edits only.
    const QValidator* validator = edit_->validator();
    edit_->setValidator(nullptr);
    edit_->setText(decodeCp1252(bytes));
    edit_->setValidator(validator);
}

KeyLengthValidator::KeyLengthValidator(int maxTyped, QLineEdit* edit)
    : QValidator(edit), maxTyped_(maxTyped), edit_(edit) {
    remember();
    // setText() skips the validator, so its text is followed through the change signal too.
    connect(edit, &QLineEdit::textChanged, this, &KeyLengthValidator::remember);
    connect(edit, &QLineEdit::selectionChanged, this, &KeyLengthValidator::remember);
    connect(edit, &QLineEdit::cursorPositionChanged, this, &KeyLengthValidator::remember);
    edit->setValidator(this);
}

void KeyLengthValidator::remember() {
    length_ = edit_->text().size();
    selected_ = edit_->selectedText().size();
}

QValidator::State KeyLengthValidator::validate(QString& input, int& pos) const {
    const qsizetype rest = length_ - selected_;
    const qsizetype inserted = input.size() - rest;
    const qsizetype room = std::max<qsizetype>(0, maxTyped_ - rest);
    const qsizetype excess = inserted - room;
    if (excess <= 0) {
        return Acceptable;
    }
    // Typed and pasted text ends at the cursor: keep only its first characters.
    if (pos < excess) {
        return Invalid;
    }
    input.remove(pos - excess, excess);
    pos -= static_cast<int>(excess);
    return Acceptable;
}

} // namespace mirelith::app
