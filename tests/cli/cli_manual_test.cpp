// The manual page's synopsis, and the heads of its COMMANDS and OPTIONS entries, say what the
// command table declares.

#include "cli/command_table.h"
#include "cli/command_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace mirelith {
namespace {

using namespace cli;
using Tokens = std::vector<std::string>;

// The words of a request line, a quoted one holding its spaces.
std::vector<std::string> requestArguments(const std::string& rest) {
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (i < rest.size()) {
        if (rest[i] == ' ') {
            ++i;
        } else if (rest[i] == '"') {
            const std::size_t end = rest.find('"', i + 1);
            arguments.push_back(rest.substr(i + 1, end - i - 1));
            i = end == std::string::npos ? rest.size() : end + 1;
        } else {
            const std::size_t end = std::min(rest.find(' ', i), rest.size());
            arguments.push_back(rest.substr(i, end - i));
            i = end;
        }
    }
    return arguments;
}

// A line of roff as the reader sees it: font requests and escapes left out. Alternating-font
// requests (.BR, .RI, ...) join their arguments without spaces.
std::string plainText(const std::string& line) {
    std::string text = line;
    if (!line.empty() && line[0] == '.') {
        const std::size_t space = std::min(line.find(' '), line.size());
        const std::string request = line.substr(1, space - 1);
        const std::vector<std::string> arguments = requestArguments(line.substr(space));
        text.clear();
        if (request == "B" || request == "I") {
            for (const std::string& argument : arguments) {
                text += (text.empty() ? "" : " ") + argument;
            }
        } else if (request.size() == 2 && request.find_first_not_of("BIR") == std::string::npos) {
            for (const std::string& argument : arguments) {
                text += argument;
            }
        }
    }
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            plain += text[i];
        } else if (text[i + 1] == '-') {
            plain += '-';
            ++i;
        } else if (text[i + 1] == 'f') {
            i += 2; // \fB, \fI, \fR, \fP
        } else {
            ++i; // \% and \&
        }
    }
    return plain;
}

// Words, with each of "[]()|," a token of its own, so that spacing does not count.
Tokens tokens(const std::string& text) {
    Tokens words;
    std::string word;
    for (char c : text + " ") {
        if (c == ' ' || std::string("[]()|,").find(c) != std::string::npos) {
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
            if (c != ' ') {
                words.emplace_back(1, c);
            }
        } else {
            word += c;
        }
    }
    return words;
}

// The lines of the section after `.SH name` (or `.SH "name"`), up to the next one.
std::vector<std::string> section(const std::string& name) {
    std::ifstream page(std::string(MIRELITH_SOURCE_DIR) + "/data/man/mirelith-cli.1");
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(page, line);) {
        if (line.rfind(".SH ", 0) == 0) {
            inside = line == ".SH " + name || line == ".SH \"" + name + "\"";
        } else if (inside) {
            lines.push_back(line);
        }
    }
    return lines;
}

// The synopsis entries, each ended by .br.
std::vector<Tokens> synopsisEntries() {
    std::vector<Tokens> entries(1);
    for (const std::string& line : section("SYNOPSIS")) {
        if (line == ".br") {
            entries.emplace_back();
        }
        for (std::string& token : tokens(plainText(line))) {
            entries.back().push_back(std::move(token));
        }
    }
    return entries;
}

// The head of each .TP entry of the section.
std::vector<Tokens> entryHeads(const std::string& name) {
    const std::vector<std::string> lines = section(name);
    std::vector<Tokens> heads;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == ".TP") {
            heads.push_back(tokens(plainText(lines[i + 1])));
        }
    }
    return heads;
}

TEST(ManualFollowsTheTable, SynopsisHasEveryCommandWithItsOperandsAndOptions) {
    std::vector<Tokens> expected;
    for (const std::string& line : synopsisLines(SynopsisForm::Full)) {
        expected.push_back(tokens("mirelith-cli " + line));
    }
    EXPECT_EQ(synopsisEntries(), expected);
}

TEST(ManualFollowsTheTable, EveryCommandAndOptionHasItsEntry) {
    std::vector<Tokens> commands;
    for (const CommandRow& command : commandTable()) {
        commands.push_back(tokens(commandLabel(command)));
    }
    EXPECT_EQ(entryHeads("COMMANDS"), commands);

    std::vector<Tokens> options;
    for (const OptionRow& option : optionTable()) {
        options.push_back(tokens(optionLabel(option)));
    }
    options.push_back({"--"});
    for (const ProgramOption& option : programOptions()) {
        options.push_back(tokens(option.alias ? std::string(option.alias) + ", " + option.name : option.name));
    }
    EXPECT_EQ(entryHeads("OPTIONS"), options);
}

} // namespace
} // namespace mirelith
