#pragma once

#include <QStringList>

#include <string>
#include <vector>

namespace mirelith::app {

// A file named on the window's command line, and the File menu item whose steps open it.
struct FileToOpen {
    enum class Role { Plaintext, Image, Cipher };
    Role role;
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
};

// arguments as QCoreApplication::arguments() gives them, program name first and Qt's own options removed.
CommandLine parseCommandLine(const QStringList& arguments);

// Whether the arguments, Qt's options still among them, ask for help or the version, which need no display.
bool asksForTextOnly(const QStringList& arguments);

} // namespace mirelith::app
