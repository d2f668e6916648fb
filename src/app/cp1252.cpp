#include "app/cp1252.h"

#include <array>

namespace mirelith::app {
namespace {

// 0x80-0x9F are the only codes that differ from Latin-1.
constexpr std::array<char16_t, 32> kHighBlock = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char kMissing = '?';

// -1 when the code page has no code for the character.
int unicodeToCp1252(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        return unit;
    }
    for (std::size_t i = 0; i < kHighBlock.size(); ++i) {
        if (kHighBlock[i] == unit) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

} // namespace

char16_t cp1252ToUnicode(unsigned char code) {
    if (code >= 0x80 && code <= 0x9F) {
        return kHighBlock[code - 0x80];
    }
    return code;
}

QString decodeCp1252(std::string_view bytes) {
    QString text;
    text.resize(static_cast<qsizetype>(bytes.size()));
    QChar* out = text.data();
    for (char byte : bytes) {
        *out++ = QChar(cp1252ToUnicode(static_cast<unsigned char>(byte)));
    }
    return text;
}

std::string encodeCp1252(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A character outside the 16-bit range is one character, so one '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            bytes.push_back(kMissing);
            continue;
        }
        const int code = unicodeToCp1252(c.unicode());
        bytes.push_back(code < 0 ? kMissing : static_cast<char>(code));
    }
    return bytes;
}

} // namespace mirelith::app
