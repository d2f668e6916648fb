#pragma once

#include "base/result.h"
#include "cli/cli_options.h"

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// mirelith-cli's commands and options, each declared once. The parser, the usage and help texts,
// the usage checks and the dispatch are made from these rows; tests hold the bash completion and
// the manual page against them.
namespace mirelith::cli {

struct Streams;

// What a word on the command line names, and so what the shell completes for it.
enum class WordKind {
    Word,  // a word of its own, such as a key: nothing to complete
    File,  // any file
    Image, // a BMP image
};

// Options that give one input together. A command takes a group or not, and at most one of a
// group's options is given. The checks go through the groups in this order, so when two rules
// break, the earlier group's message is the one given.
enum class GroupId { Output, Key, Passphrase };

// How an option may read standard input.
enum class FromInput {
    Never,
    DashValue, // its value "-"
    Always,    // it asks on the terminal that standard input is
};

struct OptionRow {
    const char* name;                // "--key"; also "--key=VALUE" when it takes a value
    const char* valueName = nullptr; // "KEY"; none for a flag
    WordKind value = WordKind::Word; // what its value names
    GroupId group;
    std::optional<std::string> CliOptions::*text = nullptr; // where its value goes
    bool CliOptions::*flag = nullptr;                       // or where a flag goes
    FromInput input = FromInput::Never;
    bool refuseEmpty = false;           // "--key is empty"
    const char* refusedValue = nullptr; // a flag's message for "--flag=VALUE"
    const char* dashRefused = nullptr;  // why its value "-" is refused, when it is no stream
    std::vector<const char*> help;      // its lines in --help
};

struct OptionGroup {
    GroupId id;
    // "info takes no key"; none for a lone option, which says "--output goes with hide and conceal only".
    const char* noun = nullptr;
    const char* needs = nullptr;   // "encrypt needs --key or --key-file"
    const char* notBoth = nullptr; // the message for two of its options
    // How the usage text shows the group ("PASSPHRASE", explained below it as "PASSPHRASE is
    // ..."); without one it spells the options out, as the manual page always does.
    const char* shortName = nullptr;
    const char* shortMeaning = nullptr;
};

// Two groups a command may take, but not together. The usage text shows them as one choice.
struct GroupConflict {
    GroupId first;
    GroupId second;
    const char* message;
};

struct Operand {
    const char* name; // "IMAGE"
    WordKind kind;
    bool optional = false;
    bool fromInput = false;            // "-" reads standard input, and so does an optional one left out
    const char* what = nullptr;        // "text": "standard input cannot give both the key and the text"
    const char* dashRefused = nullptr; // why "-" is refused, when it is no stream
};

struct GroupUse {
    GroupId group;
    bool required = false;
};

// A command's work on a checked command line, with the key already read; returns the exit status.
using CommandHandler = int (*)(const CliOptions& options, const std::optional<std::string>& key, const Streams& io);
// A usage check of a command's own, after the table's and before any input is read.
using UsageCheck = Status (*)(const CliOptions& options, std::FILE* in);

struct CommandRow {
    const char* name;
    std::vector<Operand> operands;
    std::vector<GroupUse> groups;  // in the order the usage text shows them
    std::vector<const char*> help; // the first line beside the command in --help, then the rest
    const char* example;           // shown under the help
    CommandHandler run;
    UsageCheck check = nullptr;
};

// Options for the whole run, which need no command.
struct ProgramOption {
    const char* name;
    const char* alias;
    bool CliOptions::*flag;
    bool withCommands; // the completion offers it after a command too
};

std::span<const CommandRow> commandTable();
std::span<const OptionRow> optionTable();
std::span<const OptionGroup> groupTable(); // in GroupId order
std::span<const GroupConflict> conflictTable();
std::span<const ProgramOption> programOptions();

const CommandRow* findCommand(std::string_view name);
const OptionRow* findOption(std::string_view name);
const OptionGroup& groupOf(GroupId id);
// The command's use of the group, or none when it does not take it.
const GroupUse* findUse(const CommandRow& command, GroupId group);
bool groupsConflict(GroupId first, GroupId second);

bool isGiven(const CliOptions& options, const OptionRow& option);
// The first of the group's options that is given, or none.
const OptionRow* givenOf(const CliOptions& options, GroupId group);
// "--key KEY", "--passphrase".
std::string optionLabel(const OptionRow& option);

} // namespace mirelith::cli
