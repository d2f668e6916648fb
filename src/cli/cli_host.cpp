#include "cli/cli_host.h"

namespace mirelith::cli {

// A line of output has no title bar: the title goes unused.
void CliHost::showMessage(const std::string& text, const std::string&, MessageStyle style) {
    if (style == MessageStyle::Information) {
        std::fprintf(out_, "%s\n", text.c_str());
    } else {
        std::fprintf(err_, "mirelith-cli: %s\n", text.c_str());
    }
}

} // namespace mirelith::cli
