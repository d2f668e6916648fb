#pragma once

#include "carrier/command_host.h"

#include <ostream>
#include <string>

namespace mirelith {

// The style by name, so logs and failure output read "Warning" rather than a number.
inline std::string styleName(MessageStyle style) {
    switch (style) {
    case MessageStyle::Error:
        return "Error";
    case MessageStyle::Warning:
        return "Warning";
    case MessageStyle::Information:
        return "Information";
    }
    return "MessageStyle(" + std::to_string(static_cast<int>(style)) + ")";
}

inline void PrintTo(MessageStyle style, std::ostream* os) {
    *os << styleName(style);
}

} // namespace mirelith
