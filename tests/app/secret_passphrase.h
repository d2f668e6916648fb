#pragma once

#include "app/passphrase_field.h"
#include "memory_scan.h"

#include <QTest>

#include <array>
#include <cstdint>
#include <string>

namespace mirelith::testing {

// A passphrase the tests type, with letters outside Latin-1, kept only scrambled: the test
// itself holds no copy that a scan of memory would find.
template <std::size_t N> consteval std::array<char16_t, N - 1> scrambleUnits(const char16_t (&text)[N]) {
    std::array<char16_t, N - 1> out{};
    for (std::size_t i = 0; i + 1 < N; ++i) {
        out[i] = static_cast<char16_t>(text[i] ^ 0x5A5A);
    }
    return out;
}
inline constexpr auto kSecretUnits = scrambleUnits(u"Zq7#p\u00e4ssw\u00f6rd-\u03a9-42");

inline QChar secretUnit(std::size_t i) {
    return QChar(static_cast<char16_t>(kSecretUnits[i] ^ 0x5A5A));
}

// Types the passphrase into field key by key, as a person would.
inline void typeSecret(QWidget* field) {
    for (std::size_t i = 0; i < kSecretUnits.size(); ++i) {
        const QChar c = secretUnit(i);
        if (c.unicode() < 0x80) {
            QTest::keyClick(field, static_cast<char>(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// The passphrase as a line edit holds it, UTF-16 in memory order.
inline ScrambledBytes secretUtf16() {
    ScrambledBytes out;
    for (char16_t unit : kSecretUnits) {
        out.bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    out.key = 0x5A;
    return out;
}

// The passphrase as UTF-8, as the key is derived from it.
inline ScrambledBytes secretUtf8() {
    ScrambledBytes out;
    for (std::size_t i = 0; i < kSecretUnits.size(); ++i) {
        const char16_t unit = secretUnit(i).unicode();
        std::uint8_t bytes[4];
        const std::size_t n = app::utf16ToUtf8(&unit, 1, bytes);
        for (std::size_t j = 0; j < n; ++j) {
            out.bytes.push_back(bytes[j] ^ 0x5A);
        }
    }
    out.key = 0x5A;
    return out;
}

// Whether the passphrase is anywhere in writable memory as a line edit could leave it: its
// UTF-16 whole, or one character a record as an undo history keeps it.
inline bool secretLeftInMemory() {
    const ScrambledBytes utf16 = secretUtf16();
    if (writableMemoryHolds(utf16)) {
        return true;
    }
    for (std::size_t stride = 4; stride <= 64; stride += 2) {
        if (writableMemoryHoldsSpread(utf16, 2, stride)) {
            return true;
        }
    }
    return false;
}

// Whether text holds the passphrase.
inline bool holdsSecret(const QString& text) {
    for (qsizetype at = 0; at + static_cast<qsizetype>(kSecretUnits.size()) <= text.size(); ++at) {
        std::size_t i = 0;
        while (i < kSecretUnits.size() && text[at + static_cast<qsizetype>(i)] == secretUnit(i)) {
            ++i;
        }
        if (i == kSecretUnits.size()) {
            return true;
        }
    }
    return false;
}

} // namespace mirelith::testing
