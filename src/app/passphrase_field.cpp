#include "app/passphrase_field.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <string.h>

namespace mirelith::app {
namespace {

// What a screen reader is told of a passphrase field: its name, that it is a password field, its
// focus; never its text. Qt's own interface for a masked line edit tells each typed character in
// its text events, which Orca reads aloud. With no text interface Qt sends no text events at all.
class PassphraseAccessible : public QAccessibleWidget {
public:
    explicit PassphraseAccessible(QWidget* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.passwordEdit = true;
        return state;
    }
};

QAccessibleInterface* passphraseAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(PassphraseField::staticMetaObject.className()) && object->isWidgetType()) {
        return new PassphraseAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

// Zeroes the whole buffer a string's characters are kept in, its spare room too: removing
// characters leaves them beyond the end. Every copy that shares it is wiped with it.
void wipeBuffer(const QString& text) {
    auto& data = const_cast<QString&>(text).data_ptr();
    if (!data.isMutable()) {
        return; // no buffer of its own: the shared empty string
    }
    char16_t* start = data.data() - data.freeSpaceAtBegin();
    explicit_bzero(start, static_cast<std::size_t>(data.constAllocatedCapacity()) * sizeof(char16_t));
}

// Steps the undo history records while the history overwrites itself: insert, then clear.
constexpr qsizetype kFillChunk = 256;

} // namespace

std::size_t utf16ToUtf8(const char16_t* units, std::size_t count, std::uint8_t* out) {
    std::size_t written = 0;
    auto put = [&](std::uint32_t byte) { out[written++] = static_cast<std::uint8_t>(byte); };
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t code = units[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            put(code);
        } else if (code < 0x800) {
            put(0xC0 | code >> 6);
            put(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            put(0xE0 | code >> 12);
            put(0x80 | ((code >> 6) & 0x3F));
            put(0x80 | (code & 0x3F));
        } else {
            put(0xF0 | code >> 18);
            put(0x80 | ((code >> 12) & 0x3F));
            put(0x80 | ((code >> 6) & 0x3F));
            put(0x80 | (code & 0x3F));
        }
    }
    return written;
}

PassphraseField::PassphraseField(QWidget* parent) : QLineEdit(parent) {
    static const bool spokenAsInstalled = [] {
        QAccessible::installFactory(passphraseAccessible);
        return true;
    }();
    (void)spokenAsInstalled;
    setEchoMode(QLineEdit::Password);
    setMaxLength(kMaxChars);
    setDragEnabled(false);
    // The history's list grows to its size for a full field now, so that typing does not move
    // it either; clearing it keeps that room.
    insert(QString(kMaxChars, u'*'));
    selectAll();
    del();
    QString room;
    room.reserve(kMaxChars + 1);
    setText(room);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        // An edit removes at most what was there and inserts at most what is, with a few marks.
        historyBound_ += static_cast<std::size_t>(lastLength_ + text.size()) + 4;
        lastLength_ = text.size();
    });
}

PassphraseField::~PassphraseField() {
    wipe();
}

void PassphraseField::take(seal::SecretBytes& passphrase) {
    const QString text = QLineEdit::text();
    const std::size_t units = static_cast<std::size_t>(text.size());
    if (units * 3 <= passphrase.capacity()) {
        passphrase.resize(passphrase.capacity());
        passphrase.resize(utf16ToUtf8(reinterpret_cast<const char16_t*>(text.constData()), units, passphrase.data()));
    }
    wipe();
}

void PassphraseField::wipe() {
    wipeBuffer(QLineEdit::text());
    const QSignalBlocker quiet(this);
    // Setting the text empties the history, but its steps stay where they lay until as many new
    // ones are written over them.
    setText(QString());
    const QString filler(kFillChunk, u'*');
    for (std::size_t written = 0; written < historyBound_; written += 2 * static_cast<std::size_t>(kFillChunk)) {
        insert(filler);
        selectAll();
        del();
    }
    historyBound_ = 0;
    lastLength_ = 0;
    wipeBuffer(QLineEdit::text());
    setText(QString());
}

} // namespace mirelith::app
