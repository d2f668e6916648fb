#pragma once

#include "base/result.h"
#include "cli/terminal_echo.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace mirelith::cli {

// A line typed at the terminal quiet holds, read into the start of into, and its length. The
// terminal hands over bytes as they come, so the keys of its mode are applied here as its own
// line editing applies them: erase (a whole UTF-8 character under IUTF8), kill and, under
// IEXTEN, word erase, reprint and literal next. The line ends at a line feed, an end-of-line or
// end-of-file key, or the end of input. Nothing cuts it: into holds the longest line and one
// byte more, and a longer line is read to its end, so that no rest of it reaches the shell, and
// then refused ("longer than <into.size() - 1> bytes", a Limit error). After a stop (Ctrl-Z,
// then fg) the line starts again, as the terminal drops what was typed: echo goes off again and
// prompt is called to show that it is asked anew.
Result<std::size_t> readTypedLine(TerminalEcho& quiet, std::span<std::uint8_t> into,
                                  const std::function<void()>& prompt);

} // namespace mirelith::cli
