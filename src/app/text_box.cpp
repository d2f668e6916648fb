#include "app/text_box.h"

#include "app/cp1252.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>
#include <limits>

namespace mirelith::app {
namespace {

constexpr QChar kBreak = QChar::ParagraphSeparator;

bool isLoneBreak(QChar c) {
    return c == u'\n' || c == u'\r';
}

// The document's text never holds a CR or an LF (it makes a paragraph of each), so a held one
// stands for a paragraph break that was that byte alone.
bool sameCharacter(QChar held, QChar shown) {
    return held == shown || (isLoneBreak(held) && shown == kBreak);
}

// Single-byte text as held: CR LF is one paragraph break, a lone CR or LF stays itself.
QString heldText(std::string_view bytes) {
    QString text = decodeCp1252(bytes);
    text.replace(QStringLiteral("\r\n"), QString(kBreak));
    return text;
}

// A paragraph or line break of the document's own, typed or pasted, is CR LF.
std::string heldBytes(const QString& held) {
    QString text;
    text.reserve(held.size());
    for (QChar c : held) {
        if (c == kBreak || c == QChar::LineSeparator) {
            text.append(u"\r\n");
        } else {
            text.append(c);
        }
    }
    return encodeCp1252(text);
}

} // namespace

BoxBytes& BoxBytes::of(QPlainTextEdit* edit) {
    auto* own = edit->findChild<BoxBytes*>(QString(), Qt::FindDirectChildrenOnly);
    return own ? *own : *new BoxBytes(edit);
}

BoxBytes::BoxBytes(QPlainTextEdit* edit) : QObject(edit), edit_(edit), changedFrom_(std::numeric_limits<int>::max()) {
    connect(edit->document(), &QTextDocument::contentsChange, this, [this](int position, int, int) {
        stale_ = true;
        changedFrom_ = std::min(changedFrom_, position);
    });
    connect(edit->document(), &QTextDocument::contentsChanged, this, [this] { stale_ = true; });
}

void BoxBytes::follow() {
    if (!stale_) {
        return;
    }
    // toPlainText() would turn a no-break space (code 160) into a plain one; the raw text keeps it.
    const QString shown = edit_->document()->toRawText();
    const qsizetype shorter = std::min(held_.size(), shown.size());
    const qsizetype headLimit = std::min<qsizetype>(shorter, changedFrom_);
    qsizetype head = 0;
    while (head < headLimit && sameCharacter(held_[head], shown[head])) {
        ++head;
    }
    qsizetype tail = 0;
    while (tail < shorter - head && sameCharacter(held_[held_.size() - 1 - tail], shown[shown.size() - 1 - tail])) {
        ++tail;
    }
    held_.replace(head, held_.size() - head - tail, shown.mid(head, shown.size() - head - tail));
    stale_ = false;
    changedFrom_ = std::numeric_limits<int>::max();
}

std::string BoxBytes::bytes() {
    follow();
    return heldBytes(held_);
}

void BoxBytes::setBytes(std::string_view bytes) {
    held_ = heldText(bytes);
    QString shown = held_;
    shown.replace(u'\r', kBreak);
    shown.replace(u'\n', kBreak);
    // The write's own change compares equal from the end, whatever it began with.
    stale_ = false;
    changedFrom_ = std::numeric_limits<int>::max();
    edit_->setPlainText(shown);
}

TextBox::TextBox(QPlainTextEdit* edit) : edit_(edit) {
    BoxBytes::of(edit);
}

std::string TextBox::text() const {
    return BoxBytes::of(edit_).bytes();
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
    BoxBytes::of(edit_).setBytes(bytes);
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
    qsizetype inserted = input.size() - rest;
    // What was inserted ends at the cursor; a line break in it ends what is taken.
    if (inserted > 0 && pos >= inserted) {
        const QStringView added = QStringView(input).mid(pos - inserted, inserted);
        const auto lineBreak = std::find_if(added.begin(), added.end(), [](QChar c) { return isLoneBreak(c); });
        const qsizetype dropped = added.end() - lineBreak;
        if (dropped > 0) {
            input.remove(pos - dropped, dropped);
            pos -= static_cast<int>(dropped);
            inserted -= dropped;
        }
    }
    const qsizetype room = std::max<qsizetype>(0, maxTyped_ - rest);
    const qsizetype excess = inserted - room;
    if (excess <= 0) {
        return Acceptable;
    }
    // Keep only the first characters of what was inserted.
    if (pos < excess) {
        return Invalid;
    }
    input.remove(pos - excess, excess);
    pos -= static_cast<int>(excess);
    return Acceptable;
}

} // namespace mirelith::app
