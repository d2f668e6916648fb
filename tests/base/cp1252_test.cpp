// UTF-8 into the code page of keys and texts: every code comes back from its character, and
// anything the code page lacks or that is not UTF-8 is refused, never replaced.
#include "base/cp1252.h"

#include <gtest/gtest.h>

#include <string>

namespace mirelith {
namespace {

// Encodes c in one to three bytes, so c must lie below 0x10000, as the code page's characters do.
// U+20AC takes the last branch: 0xE0 | 0x02, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

TEST(Utf8ToCp1252, EveryCodeComesBackFromItsCharacter) {
    // An int, since an unsigned char could never reach 256 and the loop would not end. Getting the
    // same code back also means that no two codes may share a character.
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const char32_t character = cp1252ToUnicode(static_cast<unsigned char>(code));
        const Result<std::string> back = utf8ToCp1252(utf8(character));
        ASSERT_TRUE(back) << back.message();
        // The count-and-character form keeps code 0 as a one-byte string; a C string would end
        // there.
        EXPECT_EQ(back.value(), std::string(1, static_cast<char>(code)));
    }
}

TEST(Utf8ToCp1252, ConvertsOrRefuses) {
    // Malformed input is reported by the 1-based position where the bad sequence starts: "a\xc3"
    // gives byte 2, the lead byte, not the missing one after it. U+0085 is refused although byte
    // 0x85 is in use, since that byte stands for U+2026.
    const struct {
        const char* name;
        std::string utf8;
        std::string result; // the bytes, or the reason
        bool ok;
    } cases[] = {
        {"ASCII", "zebra 1!", "zebra 1!", true},
        {"empty", "", "", true},
        {"accented", "caf\xc3\xa9", "caf\xe9", true},
        {"euro and Y diaeresis", "\xe2\x82\xac\xc5\xb8", "\x80\x9f", true},
        {"Latin Extended", "a\xc4\x81", "\"\xc4\x81\" (U+0101) is not in Windows-1252", false},
        {"C1 control the code page lacks", "\xc2\x85", "\"\xc2\x85\" (U+0085) is not in Windows-1252", false},
        {"CJK", "\xe4\xb8\xad", "\"\xe4\xb8\xad\" (U+4E2D) is not in Windows-1252", false},
        {"outside 16 bits", "\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\" (U+1F600) is not in Windows-1252", false},
        {"Latin-1 byte", "ab\xe9", "not UTF-8 text (byte 3)", false},
        {"lone continuation", "\x80", "not UTF-8 text (byte 1)", false},
        {"cut short", "a\xc3", "not UTF-8 text (byte 2)", false},
        {"overlong slash", "\xc0\xaf", "not UTF-8 text (byte 1)", false},
        {"surrogate", "\xed\xa0\x80", "not UTF-8 text (byte 1)", false},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "not UTF-8 text (byte 1)", false},
        {"FF", "\xff", "not UTF-8 text (byte 1)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<std::string> got = utf8ToCp1252(c.utf8);
        if (c.ok) {
            ASSERT_TRUE(got) << got.message();
            EXPECT_EQ(got.value(), c.result);
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.message(), c.result);
            // Both sorts of refusal share this kind, so only the message tells them apart.
            EXPECT_EQ(got.kind(), ErrorKind::Format);
        }
    }
}

} // namespace
} // namespace mirelith
