/*
 * Holds the command line's rules as constant rows, with the lookups that the parser and the checks
 * share. A command row lists the groups it takes, and an option row names its group and points at
 * the CliOptions member that stores it, so findUse tells what is allowed and givenOf what was
 * given. Lookups return pointers into these vectors, which are never changed, so callers neither
 * own nor free them. The vectors are filled during static initialization, so static initializers
 * in other source files must not count on them.
 */
#include "cli/command_table.h"

#include "cli/cli_commands.h"
#include "cli/conceal_commands.h"

#include <algorithm>

namespace mirelith::cli {
namespace {

// A picture is read in pages from a file it can seek in, and the cipher image replaces its path
// whole, so neither is a stream.
constexpr Operand kImage{
    .name = "IMAGE", .kind = WordKind::Image, .dashRefused = "an image is read from a file, not from standard input"};
// An operand with fromInput needs its what text: checkCommand ends the message "standard input
// cannot give both the key and the text" with it and does not test it for null.
constexpr Operand kTextFile{.name = "TEXTFILE", .kind = WordKind::File, .fromInput = true, .what = "text"};
// Differs from kTextFile in its words alone: "conceal sea.bmp - --passphrase" is refused for "the
// passphrase and the file".
constexpr Operand kAnyFile{.name = "FILE", .kind = WordKind::File, .fromInput = true, .what = "file"};
// Leaving this operand out means the same as "-", so "encrypt --key-file -" is refused: the key
// and the text would both come from standard input.
constexpr Operand kOptionalTextFile{
    .name = "TEXTFILE", .kind = WordKind::File, .optional = true, .fromInput = true, .what = "text"};

// One row a command; a new command is a row here and its handler.
const std::vector<CommandRow> kCommands = {
    {.name = "hide",
     .operands = {kImage, kTextFile},
     .groups = {{GroupId::Key}, {GroupId::Passphrase}, {GroupId::Output}},
     .help = {"Hide the text (at most 993 bytes, taken byte for byte) in IMAGE. The cipher",
              "image goes beside it: the image path less its last four characters, then",
              "\"b.bmp\", unless --output names another path. No input is ever written."},
     .example = "mirelith-cli hide sea.bmp note.txt          (writes seab.bmp)",
     .run = hideCommand,
     .check = checkCipherImageOutput},
    {.name = "reveal",
     .operands = {kImage},
     .groups = {{GroupId::Key}, {GroupId::Passphrase}},
     .help = {"Print the hidden text, byte for byte, with no newline added."},
     .example = "mirelith-cli reveal seab.bmp",
     .run = revealCommand},
    {.name = "encrypt",
     .operands = {kOptionalTextFile},
     .groups = {{GroupId::Key, true}},
     .help = {"Print the text (at most 1 MiB) upper-cased and enciphered with the key."},
     .example = "mirelith-cli encrypt --key-file key.txt note.txt",
     .run = encryptCommand},
    {.name = "decrypt",
     .operands = {kOptionalTextFile},
     .groups = {{GroupId::Key, true}},
     .help = {"Print the text (at most 1 MiB) deciphered with the key, lower-cased."},
     .example = "mirelith-cli decrypt --key-file key.txt secret.txt",
     .run = decryptCommand},
    {.name = "seal",
     .operands = {kOptionalTextFile},
     .groups = {{GroupId::Passphrase, true}},
     .help = {"Print the text (any bytes, at most 683) sealed under the passphrase, as one",
              "line of at most 993 printable characters that any carrier holds. hide",
              "without a key hides such a line exactly, not upper-cased, less its line end."},
     .example = "mirelith-cli seal --passphrase-file pass.txt note.txt > sealed.txt",
     .run = sealCommand},
    {.name = "unseal",
     .operands = {kOptionalTextFile},
     .groups = {{GroupId::Passphrase, true}},
     .help = {"Print the exact bytes sealed in the text (one line; a line end after it is", "ignored)."},
     .example = "mirelith-cli unseal --passphrase sealed.txt",
     .run = unsealCommand},
    {.name = "conceal",
     .operands = {kImage, kAnyFile},
     .groups = {{GroupId::Passphrase, true}, {GroupId::Output}},
     .help = {"Conceal FILE (any bytes, up to what info says the image conceals) under the",
              "passphrase, spread over IMAGE where only the passphrase finds it. The cipher",
              "image is named as hide names it. Neither reveal nor info can tell it is there."},
     .example = "mirelith-cli conceal sea.bmp letter.pdf --passphrase   (writes seab.bmp)",
     .run = concealCommand,
     .check = checkCipherImageOutput},
    {.name = "uncover",
     .operands = {kImage},
     .groups = {{GroupId::Passphrase, true}},
     .help = {"Print the exact bytes concealed in IMAGE under the passphrase."},
     .example = "mirelith-cli uncover seab.bmp --passphrase-file pass.txt > letter.pdf",
     .run = uncoverCommand},
    {.name = "info",
     .operands = {kImage},
     .groups = {},
     .help = {"Print size, depth, how many characters it can carry, how many bytes it",
              "conceals (with a warning for a flat picture), its message length and whether",
              "the message is sealed. It takes no key and no passphrase."},
     .example = "mirelith-cli info seab.bmp",
     .run = infoCommand},
};

// In the order --help lists them.
const std::vector<OptionRow> kOptions = {
    {.name = "--key",
     .valueName = "KEY",
     .group = GroupId::Key,
     .text = &CliOptions::key,
     .refuseEmpty = true,
     .help = {"Keyword of the substitution cipher over A-Z. With hide the text is enciphered",
              "before hiding; with reveal the text is deciphered after reading.",
              "Keys are UTF-8, turned into Windows-1252 as the window's key field holds",
              "them; a character that code page lacks is refused, and so is an empty key.",
              "A key on the command line can be seen by other users in the process list:", "prefer --key-file."}},
    {.name = "--key-file",
     .valueName = "FILE",
     .value = WordKind::File,
     .group = GroupId::Key,
     .text = &CliOptions::keyFile,
     .input = FromInput::DashValue,
     .help = {"Read the key from the first line of FILE (at most 4096 bytes). \"-\" is",
              "standard input, which then cannot also give the text."}},
    {.name = "--passphrase-file",
     .valueName = "FILE",
     .value = WordKind::File,
     .group = GroupId::Passphrase,
     .text = &CliOptions::passphraseFile,
     .input = FromInput::DashValue,
     .help = {"Seal with hide, unseal with reveal, conceal and uncover under the first line",
              "of FILE (at most 4096 bytes, taken byte for byte; a carriage return at its",
              "end is dropped). With hide the text (any bytes, at most 683) is sealed, not",
              "upper-cased. Sealing and concealing are Argon2id (3 passes over 256 MiB)", "and XChaCha20-Poly1305."}},
    {.name = "--passphrase",
     .group = GroupId::Passphrase,
     .flag = &CliOptions::askPassphrase,
     .input = FromInput::Always,
     .refusedValue = "a passphrase is never taken from the command line: give --passphrase-file FILE, or "
                     "--passphrase to be asked",
     .help = {"Ask for the passphrase on the terminal that is standard input, with echo",
              "off (twice to seal or conceal).",
              "A passphrase is never taken from the command line. A passphrase does not",
              "go with --key: the sealed text keeps every byte, and the cipher would not."}},
    {.name = "--output",
     .valueName = "PATH",
     .value = WordKind::Image,
     .group = GroupId::Output,
     .text = &CliOptions::output,
     .dashRefused = "the cipher image is written to a file, not to standard output",
     .help = {"Where hide or conceal writes the cipher image; never the image, the text or",
              "file, the key or the passphrase file."}},
};

// The rows must stand in the order of the GroupId enumerators, because groupOf uses the enum value
// as an index: Key is 1 and Passphrase is 2. A swapped row would still compile and give the wrong
// texts. The order also ranks the errors: "info --output x.bmp --key K" complains about --output
// first. Output can leave out its messages because it has one option, no command requires it, and
// a missing noun selects the "goes with ... only" wording.
const std::vector<OptionGroup> kGroups = {
    {.id = GroupId::Output},
    {.id = GroupId::Key,
     .noun = "key",
     .needs = "--key or --key-file",
     .notBoth = "give --key or --key-file, not both"},
    {.id = GroupId::Passphrase,
     .noun = "passphrase",
     .needs = "--passphrase-file FILE or --passphrase",
     .notBoth = "give --passphrase or --passphrase-file, not both",
     .shortName = "PASSPHRASE",
     .shortMeaning = "--passphrase-file FILE, or --passphrase to be asked on the terminal"},
};

// Substituting before sealing would add nothing to the sealing and lose the text's case; after
// sealing it would break the sealed text.
const std::vector<GroupConflict> kConflicts = {
    {GroupId::Key, GroupId::Passphrase,
     "a key does not go with a passphrase: the sealed text keeps every byte, which the keyword cipher would "
     "upper-case, and sealing already hides them all"},
};

// The parser looks here before it looks in the option table, so an option row with one of these
// names would never be reached. --version has no short form, hence the null alias.
const std::vector<ProgramOption> kProgramOptions = {
    {"--help", "-h", &CliOptions::help, true},
    {"--version", nullptr, &CliOptions::version, false},
};

} // namespace

// A view of the rows, not a copy. Row order shows in messages: takersOf lists hide before conceal
// because hide's row comes first.
std::span<const CommandRow> commandTable() {
    return kCommands;
}
// The order here also decides which error is seen first. With both "--key=" and "--output=" given
// to hide, checkCommand reports that --key is empty before it gets to --output.
std::span<const OptionRow> optionTable() {
    return kOptions;
}
std::span<const OptionGroup> groupTable() {
    return kGroups;
}
// The order of the two groups in a row carries no meaning: checkGroups asks for both, and
// groupsConflict tries them either way round.
std::span<const GroupConflict> conflictTable() {
    return kConflicts;
}
std::span<const ProgramOption> programOptions() {
    return kProgramOptions;
}

// Compares characters, not pointers, and needs the full name in the same case. An empty name
// matches no row, so a command line without a command gets null here just as an unknown one does.
const CommandRow* findCommand(std::string_view name) {
    auto row = std::find_if(kCommands.begin(), kCommands.end(), [&](const CommandRow& c) { return c.name == name; });
    return row == kCommands.end() ? nullptr : &*row;
}

// Expects the bare name, so takeOption cuts "--key=VALUE" at the '=' before it asks. Names are not
// abbreviated: "--pass" finds nothing, and "--key" cannot be mistaken for "--key-file".
const OptionRow* findOption(std::string_view name) {
    auto row = std::find_if(kOptions.begin(), kOptions.end(), [&](const OptionRow& o) { return o.name == name; });
    // The end iterator must not be dereferenced, so the miss is handled before &* turns the
    // iterator into a pointer.
    return row == kOptions.end() ? nullptr : &*row;
}

// An index without a bounds check. A new GroupId enumerator needs a row in kGroups at the same
// position, or this reads the wrong row or past the end.
const OptionGroup& groupOf(GroupId id) {
    return kGroups[static_cast<std::size_t>(id)];
}

// Three answers in one pointer: null when the command does not take the group, otherwise a use
// whose required flag says whether it must be given. For Key, info gives null, hide a use that is
// not required, and encrypt one that is. The result points into command.groups and is valid as
// long as that row is.
const GroupUse* findUse(const CommandRow& command, GroupId group) {
    auto use =
        std::find_if(command.groups.begin(), command.groups.end(), [&](const GroupUse& u) { return u.group == group; });
    return use == command.groups.end() ? nullptr : &*use;
}

bool groupsConflict(GroupId first, GroupId second) {
    return std::any_of(kConflicts.begin(), kConflicts.end(), [&](const GroupConflict& c) {
        // Each pair is stored once, so both orders are tried: Passphrase with Key matches the
        // stored Key with Passphrase through the second half. A group does not conflict with
        // itself, since no row names one group twice.
        return (c.first == first && c.second == second) || (c.first == second && c.second == first);
    });
}

bool isGiven(const CliOptions& options, const OptionRow& option) {
    // Each option row sets either flag or text. A row with neither would follow a null member
    // pointer here. A text option is given once it holds a value, even an empty one, so "--key="
    // counts towards its group.
    return option.flag ? options.*option.flag : (options.*option.text).has_value();
}

// After parseArguments a group has at most one given option, so the first is the one. On a
// CliOptions filled in by other means with both key and keyFile set, the table order would pick
// --key and hide the other.
const OptionRow* givenOf(const CliOptions& options, GroupId group) {
    for (const OptionRow& option : kOptions) {
        if (option.group == group && isGiven(options, option)) {
            return &option;
        }
    }
    return nullptr;
}

std::string optionLabel(const OptionRow& option) {
    // The name is made a std::string first because two C strings cannot be joined with +.
    // "--key-file" has the value name FILE and becomes "--key-file FILE"; a flag has none and
    // stays as it is.
    return option.valueName ? std::string(option.name) + " " + option.valueName : option.name;
}

} // namespace mirelith::cli
