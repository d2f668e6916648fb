#include "cli/cli_host.h"

namespace mirelith::cli {

// A line of output has no title bar: the title goes unused.
void CliHost::showMessage(const std::string& text, const std::string&, MessageStyle style) {
    if (style == MessageStyle::Information) {
        out_.print("%s\n", text.c_str());
    } else {
        err_.print("mirelith-cli: %s\n", text.c_str());
    }
}

} // namespace mirelith::cli
