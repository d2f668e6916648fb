/*
 * Builds the usage and help texts from the command, option, group and program-option tables, so a
 * row changed there changes the texts without an edit here. usageText() joins the lines of
 * synopsisLines(), which gets each command's form from commandForm() and the spelling of its
 * option groups from alternatives(). helpText() lays out the commands and options with
 * helpEntry(). Both texts are put together on the first call and kept, so the tables must have
 * their final content by then.
 */
#include "cli/command_text.h"

#include <algorithm>

namespace mirelith::cli {
namespace {

// Where the help of a command or an option begins, after its name.
constexpr std::size_t kHelpColumn = 24;

const char* const kIntro =
    "mirelith-cli: hides a short text in the lowest bits of a 24-bit BMP image and reads it back.\n";
const char* const kEndOfOptionsHelp = "End of options: later arguments are operands even if they begin with '-'.";
const char* const kExitStatus =
    "Exit status: 0 done, 1 refused or failed (the reason on standard error; a result that cannot be\n"
    "written to standard output fails too; a wrong passphrase or a changed sealed message prints\n"
    "nothing on standard output), 2 wrong usage.\n";

std::string join(const std::vector<std::string>& parts, const char* separator) {
    std::string joined;
    for (const std::string& part : parts) {
        joined += (joined.empty() ? "" : separator) + part;
    }
    return joined;
}

std::string operandText(const Operand& operand) {
    return operand.optional ? std::string("[") + operand.name + "]" : operand.name;
}

// The ways to give the group: its short name, or each of its options.
std::vector<std::string> alternatives(GroupId id, SynopsisForm form) {
    const OptionGroup& group = groupOf(id);
    // A group without a short name is spelled out in the Short form too.
    if (form == SynopsisForm::Short && group.shortName) {
        return {group.shortName};
    }
    std::vector<std::string> ways;
    for (const OptionRow& option : optionTable()) {
        if (option.group == id) {
            ways.push_back(optionLabel(option));
        }
    }
    return ways;
}

// What follows the command's name: the operands it needs, its choices of options, then the
// operands it may go without.
std::string commandForm(const CommandRow& command, SynopsisForm form) {
    std::vector<std::string> parts;
    for (const Operand& operand : command.operands) {
        if (!operand.optional) {
            parts.push_back(operandText(operand));
        }
    }
    // Groups that exclude each other, and are both needed or both not, are one choice.
    std::vector<std::vector<GroupUse>> choices;
    // Only the last group of the last choice is compared, so groups that exclude each other merge
    // only when they stand side by side in the command's row.
    for (const GroupUse& use : command.groups) {
        if (!choices.empty() && choices.back().back().required == use.required &&
            groupsConflict(choices.back().back().group, use.group)) {
            choices.back().push_back(use);
        } else {
            choices.push_back({use});
        }
    }
    for (const std::vector<GroupUse>& choice : choices) {
        std::vector<std::string> ways;
        for (const GroupUse& use : choice) {
            for (std::string& way : alternatives(use.group, form)) {
                ways.push_back(std::move(way));
            }
        }
        const std::string text = join(ways, " | ");
        // The first group speaks for the whole choice, since only groups with the same required
        // flag were merged. Square brackets already hold the ways together; a needed choice gets
        // parentheses only from two ways on, as in "(--key KEY | --key-file FILE)", and a single
        // way stands bare.
        if (!choice.front().required) {
            parts.push_back("[" + text + "]");
        } else {
            parts.push_back(ways.size() > 1 ? "(" + text + ")" : text);
        }
    }
    for (const Operand& operand : command.operands) {
        if (operand.optional) {
            parts.push_back(operandText(operand));
        }
    }
    return join(parts, " ");
}

// "  label   first line" and the rest below it, or the label alone on a line when it is too long.
std::string helpEntry(const std::string& label, const std::vector<const char*>& lines) {
    std::string head = "  " + label;
    std::size_t next = 0;
    // Strictly shorter, so at least one space parts label and help: a label of 21 characters makes
    // a head of 23 and is padded to 24, while one of 22 already fills the column and stands alone.
    if (head.size() < kHelpColumn && !lines.empty()) {
        head.resize(kHelpColumn, ' ');
        head += lines[next++];
    }
    std::string entry = head + "\n";
    // next is 1 when the first help line went beside the label and 0 when it did not, so no line
    // is lost or repeated.
    for (; next < lines.size(); ++next) {
        entry += std::string(kHelpColumn, ' ') + lines[next] + "\n";
    }
    return entry;
}

// `  IMAGE and --output PATH are files: "-" is refused (./- names a file called -).`
std::string dashRefusedLine() {
    std::vector<std::string> names;
    for (const CommandRow& command : commandTable()) {
        for (const Operand& operand : command.operands) {
            // An operand name that several commands share is listed once, at its first place in
            // the table.
            if (operand.dashRefused && std::find(names.begin(), names.end(), operand.name) == names.end()) {
                names.emplace_back(operand.name);
            }
        }
    }
    for (const OptionRow& option : optionTable()) {
        if (option.dashRefused) {
            names.push_back(optionLabel(option));
        }
    }
    if (names.empty()) {
        return {};
    }
    return "  " + joinWithAnd(names) + (names.size() > 1 ? " are files" : " is a file") +
           ": \"-\" is refused (./- names a file called -).\n";
}

// `  TEXTFILE "-" (or none, for encrypt and decrypt) reads standard input.`, once an operand name.
std::string standardInputLines() {
    std::vector<std::string> names;
    for (const CommandRow& command : commandTable()) {
        for (const Operand& operand : command.operands) {
            if (operand.fromInput && std::find(names.begin(), names.end(), operand.name) == names.end()) {
                names.emplace_back(operand.name);
            }
        }
    }
    std::string lines;
    for (const std::string& name : names) {
        std::vector<std::string> leftOut;
        for (const CommandRow& command : commandTable()) {
            // Asked of each command again, because the same operand name can be needed in one and
            // optional in another: hide needs TEXTFILE and encrypt does not, so of these two only
            // encrypt is listed.
            const bool optional = std::any_of(command.operands.begin(), command.operands.end(), [&](const Operand& o) {
                return o.fromInput && o.optional && o.name == name;
            });
            if (optional) {
                leftOut.emplace_back(command.name);
            }
        }
        const std::string none = leftOut.empty() ? "" : " (or none, for " + joinWithAnd(leftOut) + ")";
        lines += "  " + name + " \"-\"" + none + " reads standard input.\n";
    }
    return lines + dashRefusedLine();
}

} // namespace

std::string joinWithAnd(const std::vector<std::string>& words) {
    std::string joined;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The first word is tested for before the last, so a single word gets nothing in front; of
        // three, the second gets ", " and the third " and ".
        joined += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
    }
    return joined;
}

// Keeps the operands in the order of the command's row and leaves the options out, while
// commandForm() moves the optional operands behind the options.
std::string commandLabel(const CommandRow& command) {
    std::string label = command.name;
    for (const Operand& operand : command.operands) {
        label += " " + operandText(operand);
    }
    return label;
}

std::vector<std::string> synopsisLines(SynopsisForm form) {
    std::vector<std::pair<std::vector<std::string>, std::string>> shapes; // names, and the form they share
    for (const CommandRow& command : commandTable()) {
        std::string shape = commandForm(command, form);
        // Only the entry before is compared, so commands share a line when they are neighbours in
        // the table, and the lines keep the table's order.
        if (!shapes.empty() && shapes.back().second == shape) {
            shapes.back().first.emplace_back(command.name);
        } else {
            shapes.push_back({{command.name}, std::move(shape)});
        }
    }
    std::vector<std::string> lines;
    for (const auto& [names, shape] : shapes) {
        lines.push_back(join(names, "|") + (shape.empty() ? "" : " " + shape));
    }
    std::vector<std::string> program;
    for (const ProgramOption& option : programOptions()) {
        program.emplace_back(option.name);
    }
    lines.push_back(join(program, " | "));
    return lines;
}

const std::string& usageText() {
    // The lambda runs once, at the first call; the string then lives until the program exits, so
    // callers may hold on to the reference.
    static const std::string text = [] {
        std::string usage;
        for (const std::string& line : synopsisLines(SynopsisForm::Short)) {
            // Seven spaces are as wide as "usage: ", so the program's name lines up on each line.
            usage += (usage.empty() ? "usage: " : "       ") + std::string("mirelith-cli ") + line + "\n";
        }
        for (const OptionGroup& group : groupTable()) {
            // The other groups need no line here: alternatives() has already spelled their options
            // out.
            if (group.shortName) {
                usage += std::string(group.shortName) + " is " + group.shortMeaning + ".\n";
            }
        }
        return usage;
    }();
    return text;
}

const std::string& helpText() {
    static const std::string text = [] {
        std::string help = std::string(kIntro) + "\nCommands:\n";
        for (const CommandRow& command : commandTable()) {
            help += helpEntry(commandLabel(command), command.help);
            help += std::string(kHelpColumn + 2, ' ') + command.example + "\n";
        }
        help += "\nOptions:\n";
        for (const OptionRow& option : optionTable()) {
            help += helpEntry(optionLabel(option), option.help);
        }
        help += helpEntry("--", {kEndOfOptionsHelp});
        help += standardInputLines();
        return help + "\n" + kExitStatus;
    }();
    return text;
}

} // namespace mirelith::cli
