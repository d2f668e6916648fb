#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace mirelith::app {

// The Unicode character a Windows-1252 code stands for. The five codes the code page leaves
// unassigned stand for the C1 controls of the same number, so every code has one.
char16_t cp1252ToUnicode(unsigned char code);

// Windows-1252 bytes to Unicode, one character a byte.
QString decodeCp1252(std::string_view bytes);

// Unicode to Windows-1252; a character the code page lacks becomes '?'.
std::string encodeCp1252(const QString& text);

} // namespace mirelith::app
