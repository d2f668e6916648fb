#pragma once

#include "base/cp1252.h"

#include <QString>

#include <string>
#include <string_view>

namespace mirelith::app {

using mirelith::cp1252ToUnicode;

// Windows-1252 bytes to Unicode, one character a byte.
QString decodeCp1252(std::string_view bytes);

// Unicode to Windows-1252; a character the code page lacks becomes '?'.
std::string encodeCp1252(const QString& text);

} // namespace mirelith::app
