#pragma once

#include "window/dialogs.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace mirelith::testing {

// Dialogs that answer from a script and record what was asked, so no test waits on a window.
class ScriptedDialogs : public Dialogs {
public:
    struct Message {
        std::string text;
        std::string title;
        MessageStyle style;
    };
    struct Choice {
        std::string title;
        std::string initialName;
        std::string filter;
    };

    void showMessage(const std::string& text, const std::string& title, MessageStyle style) override;
    // The next scripted answer; "" (cancelled) when the script has run out.
    std::string chooseOpenFile(const std::string& title, const std::string& initialName,
                               const std::string& filter) override;

    std::deque<std::string> answers;
    std::vector<Message> messages;
    // Runs as each message is shown, as if the user looked at the screen then.
    std::function<void()> onMessage;
    std::vector<Choice> choices;
    // Runs while each file dialog is open, as events reaching the window then would.
    std::function<void()> onChoice;
};

} // namespace mirelith::testing
