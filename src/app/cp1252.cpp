/*
 * Converts text between Windows-1252 bytes and QString one character at a time, using the lookups
 * from the base header.
 */
#include "app/cp1252.h"

namespace mirelith::app {
namespace {

constexpr char kMissing = '?';

} // namespace

QString decodeCp1252(std::string_view bytes) {
    QString text;
    // Sized up front because the loop writes through a raw pointer, one QChar for each byte.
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
            // Steps over the low half, so an emoji's two QChars give one '?'. An unpaired
            // surrogate goes to the lookup below.
            ++i;
            bytes.push_back(kMissing);
            continue;
        }
        const std::optional<unsigned char> code = unicodeToCp1252(c.unicode());
        bytes.push_back(code ? static_cast<char>(*code) : kMissing);
    }
    return bytes;
}

} // namespace mirelith::app
