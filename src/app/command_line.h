#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace mirelith::app {

// A file named on the window's command line, and the File menu item whose steps open it.
struct FileToOpen {
    enum class Role { Plaintext, Image, Cipher };
    Role role;
    // The name's bytes as the shell gave them, whatever the locale.
    std::string path;

    bool operator==(const FileToOpen&) const = default;
};

struct CommandLine {
    enum class Action { OpenWindow, PrintHelp, PrintVersion, UsageError };
    Action action = Action::OpenWindow;
    // The help or version text, or the reason for the usage error.
    std::string text;
    // In the order they are opened: the files as given, then the cipher image, so it is what Reveal reads.
    std::vector<FileToOpen> files;
    // All that Qt is given: the program name, then those of Qt's own options the window takes.
    std::vector<std::string> qtArguments;
};

// The window's own options, as the help, the completion and the manual page name them.
struct WindowOption {
    const char* name;      // "--cipher"
    const char* shortName; // "-h", or nullptr
    const char* valueName; // "FILE", or nullptr for none
    bool imageValue;       // the value is a .bmp
};
std::span<const WindowOption> windowOptions();

// arguments as main has them, program name first, byte for byte; no Qt application needs to exist.
// Of Qt's options only -platform, -display and -style with their values, before "--", go to Qt;
// any other is an unknown option, and after "--" every word is a file.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

} // namespace mirelith::app
