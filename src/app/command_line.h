#pragma once

#include "window/dialogs.h"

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

// The message boxes of files opened from the command line, held back while they are opened and
// then shown as one, however many files were refused.
class HeldMessages : public Dialogs {
public:
    struct Message {
        std::string text;
        std::string title;
        MessageStyle style;
    };
    // The most refusals one box lists; the rest are counted.
    static constexpr std::size_t kListed = 10;

    explicit HeldMessages(Dialogs& dialogs) : dialogs_(dialogs) {}

    // Messages are kept, not shown, until release() or forget().
    void hold();
    // Shows what was kept, in one box that leaves the window usable, its close box too.
    void release();
    void forget();

    void showMessage(const std::string& text, const std::string& title, MessageStyle style) override;
    void postMessage(const std::string& text, const std::string& title, MessageStyle style) override;
    std::string chooseOpenFile(const std::string& title, const std::string& initialName,
                               const std::string& filter) override;

    // One message for all that were kept: the message itself when it is the only one.
    static Message combined(const std::vector<Message>& messages);

private:
    Dialogs& dialogs_;
    bool holding_ = false;
    std::vector<Message> kept_;
};

} // namespace mirelith::app
