#include "base/cp1252.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace mirelith {
namespace {

// 0x80-0x9F are the only codes that differ from Latin-1.
constexpr std::array<char16_t, 32> kHighBlock = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The character whose UTF-8 form starts at bytes[at], and its length; none when the bytes
// there are no shortest, well-formed form of a character (surrogates included).
struct Decoded {
    char32_t character;
    std::size_t length;
};

std::optional<Decoded> decodeUtf8(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
        return Decoded{lead, 1};
    }
    // The lead byte gives the length and the smallest character that needs it.
    std::size_t length = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    char32_t character = lead & (0x7Fu >> length);
    if (bytes.size() - at < length) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[at + i]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        character = (character << 6) | (next & 0x3Fu);
    }
    if (character < smallest || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) {
        return std::nullopt;
    }
    return Decoded{character, length};
}

std::string codePoint(char32_t character) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(character));
    return text;
}

// "\"<character>\" (U+XXXX) is not in Windows-1252". Appended in order: GCC 12 at -O3 sees
// an overlap (-Wrestrict) that is not there in a literal + std::string.
Error notInCodePage(std::string_view utf8, char32_t character) {
    std::string message = "\"";
    message.append(utf8).append("\" (").append(codePoint(character)).append(") is not in Windows-1252");
    return Error{std::move(message), ErrorKind::Format};
}

} // namespace

char16_t cp1252ToUnicode(unsigned char code) {
    if (code >= 0x80 && code <= 0x9F) {
        return kHighBlock[code - 0x80];
    }
    return code;
}

std::optional<unsigned char> unicodeToCp1252(char32_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
        return static_cast<unsigned char>(character);
    }
    for (std::size_t i = 0; i < kHighBlock.size(); ++i) {
        if (kHighBlock[i] == character) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return std::nullopt;
}

Result<std::string> utf8ToCp1252(std::string_view utf8) {
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const std::optional<Decoded> decoded = decodeUtf8(utf8, at);
        if (!decoded) {
            return Error{"not UTF-8 text (byte " + std::to_string(at + 1) + ")", ErrorKind::Format};
        }
        const std::optional<unsigned char> code = unicodeToCp1252(decoded->character);
        if (!code) {
            return notInCodePage(utf8.substr(at, decoded->length), decoded->character);
        }
        bytes.push_back(static_cast<char>(*code));
        at += decoded->length;
    }
    return bytes;
}

} // namespace mirelith
