#pragma once

#include <QObject>
#include <QString>
#include <QValidator>

#include <cstddef>
#include <string>
#include <string_view>

class QLineEdit;
class QPlainTextEdit;

namespace mirelith::app {

// Characters without a blank between them past which a box breaks its lines anywhere, not
// only at word boundaries.
inline constexpr std::size_t kLongUnbrokenRun = 256;
bool hasLongUnbrokenRun(std::string_view bytes);

// What a multi-line box holds, byte for byte, kept beside its document. The document makes a
// paragraph of every line break, whatever its bytes were; this keeps the document's text with
// each break that came as a lone LF or CR as that very character, so the text a command wrote
// reads back as it was written. An edit re-derives only the stretch it changed, where a break
// typed or pasted is CR LF, and so is one brought back by Undo.
class BoxBytes : public QObject {
    Q_OBJECT
public:
    // The box's own, made on first use.
    static BoxBytes& of(QPlainTextEdit* edit);

    std::string bytes();
    // One write, so the box's change signal fires once.
    void setBytes(std::string_view bytes);

private:
    explicit BoxBytes(QPlainTextEdit* edit);
    void follow();

    QPlainTextEdit* edit_;
    QString held_;
    bool stale_ = true;
    // Where the edits since the last follow() began: the document tells where, the text
    // compared alone would not (a break typed beside another looks the same either side).
    int changedFrom_;
};

// A multi-line text box seen as single-byte text, the only place where line breaks and the
// code page are converted.
class TextBox {
public:
    explicit TextBox(QPlainTextEdit* edit);

    std::string text() const;
    // One write, so the box's change signal fires once.
    void setText(std::string_view bytes);

private:
    QPlainTextEdit* edit_;
};

// A one-line text box seen as single-byte text.
class LineBox {
public:
    explicit LineBox(QLineEdit* edit) : edit_(edit) {}

    std::string text() const;
    void setText(std::string_view bytes);

private:
    QLineEdit* edit_;
};

// The key box's limit on what the user adds, as an edit control with a length limit keeps it:
// typed or pasted text replaces the selection and is cut to what fits beside the rest, so a
// user's edit never leaves more than the limit unless the rest alone is longer, and then adds
// nothing. A pasted or dropped text is taken up to its first line break, as a key file gives
// its first line: a one-line box holds none. Text the program writes keeps every character
// (QLineEdit::setMaxLength would cut it); such a write must take the validator off while it
// sets the text, as LineBox does.
class KeyLengthValidator : public QValidator {
    Q_OBJECT
public:
    KeyLengthValidator(int maxTyped, QLineEdit* edit);

    State validate(QString& input, int& pos) const override;

private:
    void remember();

    int maxTyped_;
    QLineEdit* edit_;
    // The box before the edit being checked: the line edit tells of its changes only after
    // they have been validated.
    qsizetype length_ = 0;
    qsizetype selected_ = 0;
};

} // namespace mirelith::app
