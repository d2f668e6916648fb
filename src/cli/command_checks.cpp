/*
 * Holds a parsed command line against the tables and returns the first broken rule as a Usage
 * error. checkCommand finds the command's row, then checks the operand count, the option groups,
 * empty values, a doubly used standard input and refused dashes, in that order. The count must
 * come first, because checkDashes indexes the row's operands by the position of the given ones.
 * The checks look at the words alone and read no stream.
 */
#include "cli/command_checks.h"

#include "cli/command_table.h"
#include "cli/command_text.h"

#include <algorithm>

namespace mirelith::cli {
namespace {

Status usage(std::string why) {
    return Status(Error{std::move(why), ErrorKind::Usage});
}

// The row gives both bounds: hide has two required operands and takes exactly 2, while encrypt has
// one optional operand and takes 0 or 1.
bool operandCountFits(const CommandRow& command, std::size_t count) {
    const auto required = static_cast<std::size_t>(
        std::count_if(command.operands.begin(), command.operands.end(), [](const Operand& o) { return !o.optional; }));
    return count >= required && count <= command.operands.size();
}

// "IMAGE and TEXTFILE", "at most one TEXTFILE".
std::string operandsWanted(const CommandRow& command) {
    std::vector<std::string> wanted;
    for (const Operand& operand : command.operands) {
        wanted.push_back(operand.optional ? std::string("at most one ") + operand.name : operand.name);
    }
    return joinWithAnd(wanted);
}

// The commands that take the group: "hide".
std::string takersOf(GroupId group) {
    std::vector<std::string> names;
    for (const CommandRow& command : commandTable()) {
        if (findUse(command, group)) {
            names.emplace_back(command.name);
        }
    }
    return joinWithAnd(names);
}

// The operand that standard input gives, "-" or left out, or none.
const Operand* operandFromInput(const CommandRow& command, const std::vector<std::string>& operands) {
    for (std::size_t i = 0; i < command.operands.size(); ++i) {
        const Operand& operand = command.operands[i];
        // Past the given words, an operand counts as standard input when it is optional. "encrypt
        // --key-file -" has no words, so i = 0 is past the end and TEXTFILE is returned.
        if (operand.fromInput && (i < operands.size() ? operands[i] == "-" : operand.optional)) {
            return &operand;
        }
    }
    return nullptr;
}

bool readsInput(const CliOptions& options, const OptionRow& option) {
    switch (option.input) {
    case FromInput::Never:
        return false;
    case FromInput::DashValue:
        // An option that was not given holds no value, and an empty optional never equals "-".
        return option.text && options.*option.text == "-";
    case FromInput::Always:
        return isGiven(options, option);
    }
    return false;
}

// What each group of options may and must be for the command, group by group.
Status checkGroups(const CommandRow& command, const CliOptions& options) {
    for (const OptionGroup& group : groupTable()) {
        const GroupUse* use = findUse(command, group.id);
        const OptionRow* given = givenOf(options, group.id);
        // A group with a noun gives "info takes no key"; one without names the option and its
        // takers, as in "--output goes with hide and conceal only".
        if (given && !use) {
            return usage(group.noun ? std::string(command.name) + " takes no " + group.noun
                                    : std::string(given->name) + " goes with " + takersOf(group.id) + " only");
        }
        // A group that some row marks as required must have its needs text, which is appended here
        // without a null test.
        if (!given && use && use->required) {
            return usage(std::string(command.name) + " needs " + group.needs);
        }
    }
    // Comes after the loop so that a group the command does not take is reported first: encrypt
    // with both a key and a passphrase says "encrypt takes no passphrase". The conflict message is
    // left for commands that take both groups, hide and reveal.
    for (const GroupConflict& conflict : conflictTable()) {
        if (givenOf(options, conflict.first) && givenOf(options, conflict.second)) {
            return usage(conflict.message);
        }
    }
    return Status::ok();
}

// "-" where the table says a file and no stream goes: "IMAGE - is refused: ...".
Status checkDashes(const CommandRow& command, const CliOptions& options) {
    // Stays within command.operands because operandCountFits has already refused surplus operands.
    for (std::size_t i = 0; i < options.operands.size(); ++i) {
        const Operand& operand = command.operands[i];
        if (operand.dashRefused && options.operands[i] == "-") {
            return usage(std::string(operand.name) + " - is refused: " + operand.dashRefused);
        }
    }
    for (const OptionRow& option : optionTable()) {
        if (option.dashRefused && option.text && options.*option.text == "-") {
            return usage(std::string(option.name) + " - is refused: " + option.dashRefused);
        }
    }
    return Status::ok();
}

} // namespace

Status checkCommand(const CliOptions& options) {
    const CommandRow* command = findCommand(options.command);
    if (!command) {
        return usage("unknown command " + options.command);
    }
    if (!operandCountFits(*command, options.operands.size())) {
        return usage(std::string(command->name) + " takes " + operandsWanted(*command));
    }
    if (Status groups = checkGroups(*command, options); !groups) {
        return groups;
    }
    for (const OptionRow& option : optionTable()) {
        // An option left out holds no value and does not equal "". "--key-file=" needs a file
        // name, while "--key=" is a Word and is refused through refuseEmpty.
        if (option.text && options.*option.text == "") {
            if (option.value != WordKind::Word) {
                return usage(std::string(option.name) + " needs a file name");
            }
            if (option.refuseEmpty) {
                return usage(std::string(option.name) + " is empty");
            }
        }
    }
    // Sets the text operand against the options: "seal --passphrase" without TEXTFILE would need
    // standard input for both the passphrase and the text. A key and a passphrase together never
    // get this far, since checkGroups refuses them. An option that can read standard input must
    // belong to a group with a noun, because the message appends it untested.
    if (const Operand* operand = operandFromInput(*command, options.operands)) {
        for (const OptionGroup& group : groupTable()) {
            for (const OptionRow& option : optionTable()) {
                if (option.group == group.id && readsInput(options, option)) {
                    return usage(std::string("standard input cannot give both the ") + group.noun + " and the " +
                                 operand->what);
                }
            }
        }
    }
    return checkDashes(*command, options);
}

} // namespace mirelith::cli
