/*
 * Both dialogs record what they were given before they run the test's hook, and the file dialog
 * takes its answer after the hook, so a hook can still add or change answers.
 */
#include "scripted_dialogs.h"

namespace mirelith::testing {

void ScriptedDialogs::showMessage(const std::string& text, const std::string& title, MessageStyle style) {
    messages.push_back({text, title, style});
    if (onMessage) {
        onMessage();
    }
}

std::string ScriptedDialogs::chooseOpenFile(const std::string& title, const std::string& initialName,
                                            const std::string& filter) {
    choices.push_back({title, initialName, filter});
    if (onChoice) {
        onChoice();
    }
    if (answers.empty()) {
        return {};
    }
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
}

} // namespace mirelith::testing
