/*
 * Prints information messages to out_ as they are and other styles to err_ behind the program's
 * name, ignoring the second string.
 */
#include "cli_window.h"

namespace mirelith::cli {

void CliWindow::showMessage(const std::string& text, const std::string&, MessageStyle style) {
    if (style == MessageStyle::Information) {
        std::fprintf(out_, "%s\n", text.c_str());
    } else {
        std::fprintf(err_, "mirelith-cli: %s\n", text.c_str());
    }
}

} // namespace mirelith::cli
