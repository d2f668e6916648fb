#pragma once

#include "base/result.h"

#include <optional>
#include <string>
#include <string_view>

// Windows-1252, the single-byte code page of the program's texts and keys.
namespace mirelith {

// The Unicode character a code stands for. The five codes the code page leaves unassigned
// stand for the C1 controls of the same number, so every code has one.
char16_t cp1252ToUnicode(unsigned char code);

// The code of a Unicode character; none when the code page lacks it.
std::optional<unsigned char> unicodeToCp1252(char32_t character);

// UTF-8 text as Windows-1252 bytes, one a character. Refused (a Format error) when the bytes
// are not UTF-8 or hold a character the code page lacks, which the reason names.
Result<std::string> utf8ToCp1252(std::string_view utf8);

} // namespace mirelith
