// The bash completion offers what the command table declares: each command, its operands and its
// options, and leaves out options once one of their group, or of a group they exclude, is given.

#include "child_process.h"
#include "cli/command_table.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace mirelith {
namespace {

using namespace cli;

// What check-completion.sh expects for a word of the kind, in its folder of pictures and files.
std::string candidates(WordKind kind) {
    switch (kind) {
    case WordKind::Word:
        return "";
    case WordKind::File:
        return "$files";
    case WordKind::Image:
        return "$images";
    }
    return "?";
}

// A word of the kind, as a command line would give it.
std::string sample(WordKind kind) {
    return kind == WordKind::Word ? "k" : kind == WordKind::File ? "note.txt" : "a.bmp";
}

std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        line += (line.empty() ? "" : " ") + word;
    }
    return line;
}

// The options offered after the command once options of the given groups are there.
std::string offered(const CommandRow& command, const std::vector<GroupId>& given) {
    std::vector<std::string> names;
    for (const OptionRow& option : optionTable()) {
        const bool excluded = std::any_of(given.begin(), given.end(), [&](GroupId group) {
            return group == option.group || groupsConflict(group, option.group);
        });
        if (findUse(command, option.group) && !excluded) {
            names.emplace_back(option.name);
        }
    }
    for (const ProgramOption& option : programOptions()) {
        if (option.withCommands) {
            names.emplace_back(option.name);
        }
    }
    return joined(names);
}

// "the line up to the cursor|the candidates", the form check-completion.sh takes.
std::vector<std::string> casesFromTheTable() {
    std::vector<std::string> names;
    for (const CommandRow& command : commandTable()) {
        names.emplace_back(command.name);
    }
    std::vector<std::string> programNames;
    for (const ProgramOption& option : programOptions()) {
        programNames.emplace_back(option.name);
    }
    std::vector<std::string> cases = {"mirelith-cli |" + joined(names), "mirelith-cli -|" + joined(programNames)};
    for (const CommandRow& command : commandTable()) {
        const std::string start = std::string("mirelith-cli ") + command.name;
        cases.push_back(start + " -|" + offered(command, {}));
        for (const OptionRow& option : optionTable()) {
            if (!findUse(command, option.group)) {
                continue;
            }
            const std::string withValue = option.valueName ? " " + sample(option.value) : "";
            cases.push_back(start + " " + option.name + withValue + " -|" + offered(command, {option.group}));
            if (option.valueName) {
                cases.push_back(start + " " + option.name + " |" + candidates(option.value));
                cases.push_back(start + " " + option.name + "=|" + candidates(option.value));
            }
        }
        std::string line = start;
        for (const Operand& operand : command.operands) {
            cases.push_back(line + " |" + candidates(operand.kind));
            line += " " + sample(operand.kind);
        }
        cases.push_back(line + " |");
    }
    return cases;
}

TEST(CompletionFollowsTheTable, OffersEveryCommandItsOperandsAndOptions) {
    testing::TempDir dir;
    const std::string caseFile = dir.path("cases.txt");
    {
        std::ofstream file(caseFile);
        for (const std::string& line : casesFromTheTable()) {
            file << line << "\n";
        }
    }
    const std::string folder = std::string(MIRELITH_SOURCE_DIR) + "/data/completion/";
    testing::ChildResult result = testing::runProgram(
        "/bin/bash", {folder + "check-completion.sh", "--cases", caseFile, folder + "mirelith-cli"});
    std::istringstream lines(result.out);
    std::string failures;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("ok ", 0) != 0 && line.rfind("skip ", 0) != 0) {
            failures += line + "\n";
        }
    }
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(failures, "");
}

} // namespace
} // namespace mirelith
