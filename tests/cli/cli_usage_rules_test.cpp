// Which usage message a command line gets, straight from the parser and the table's checks: one
// case a rule, and where two rules break at once, the one that wins.

#include "cli/cli_options.h"
#include "cli/command_checks.h"
#include "cli/command_table.h"

#include <gtest/gtest.h>

#include <set>

namespace mirelith {
namespace {

using namespace cli;

// The first usage error of the arguments, or "" when they are fine.
std::string usageError(const std::vector<std::string>& args) {
    // A parse error returns before checkCommand is asked, so a fault of parsing hides one of the
    // command: frob with both --key and --key-file is told about the two keys, though frob is no
    // command either.
    Result<CliOptions> options = parseArguments(args);
    if (!options) {
        return options.message();
    }
    // value() may be taken here because a failed parse has already returned.
    Status checked = checkCommand(options.value());
    return checked ? "" : checked.message();
}

TEST(UsageRules, TheFirstRuleBrokenNamesTheFault) {
    // The arguments start after the program's name, with the command or an option.
    struct Case {
        std::vector<std::string> args;
        // Compared whole, so a message reworded in the parser or in the checks fails its row here.
        std::string error;
    };
    // Rows that break two rules fix which one is told. In encrypt --key a --key the second --key
    // is both a repeat and without a value, and the repeat wins. In info a.bmp --key k
    // --passphrase the key is refused before the passphrase. In info a.bmp --output= the command's
    // refusal of --output comes before the empty name. Moving a check in the code moves these
    // answers.
    const Case cases[] = {
        // While parsing, in the order of the arguments, before the command is known.
        {{"hide", "--colour", "--key"}, "unknown option --colour"},
        {{"hide", "a.bmp", "t.txt", "--key"}, "--key needs a value"},
        {{"seal", "--passphrase=secret"},
         "a passphrase is never taken from the command line: give --passphrase-file "
         "FILE, or --passphrase to be asked"},
        {{"--help=x"}, "unknown option --help=x"},
        {{"frob", "--key", "a", "--key-file", "k"}, "give --key or --key-file, not both"},
        {{"seal", "--passphrase-file", "p", "--passphrase", "--key=a", "--key-file=k"},
         "give --key or --key-file, not both"},
        {{"seal", "--passphrase", "--passphrase-file", "p"}, "give --passphrase or --passphrase-file, not both"},
        {{"seal", "--passphrase-file", "a", "--passphrase-file", "b"}, "--passphrase-file given twice"},
        {{"seal", "--passphrase-file", "p", "--passphrase", "--passphrase-file=p"}, "--passphrase-file given twice"},
        {{"frob", "--key-file=a", "--key-file", "a"}, "--key-file given twice"},
        {{"hide", "a.bmp", "t.txt", "--output", "o.bmp", "--output=p.bmp"}, "--output given twice"},
        {{"encrypt", "--key", "a", "--key", "b", "--colour"}, "--key given twice"},
        {{"encrypt", "--key", "a", "--key"}, "--key given twice"},
        // The command, then its operands, then its options group by group.
        {{"frob", "a.bmp"}, "unknown command frob"},
        {{"a.bmp", "hide"}, "unknown command a.bmp"},
        {{"hide", "a.bmp", "--output", "o.bmp", "--passphrase"}, "hide takes IMAGE and TEXTFILE"},
        {{"hide", "a.bmp", "t.txt", "u.txt"}, "hide takes IMAGE and TEXTFILE"},
        {{"reveal", "--key", "k"}, "reveal takes IMAGE"},
        {{"info", "a.bmp", "b.bmp"}, "info takes IMAGE"},
        {{"encrypt", "a.txt", "b.txt"}, "encrypt takes at most one TEXTFILE"},
        {{"info", "a.bmp", "--output", "o.bmp", "--key", "k"}, "--output goes with hide and conceal only"},
        {{"info", "a.bmp", "--key", "k", "--passphrase"}, "info takes no key"},
        {{"encrypt", "--passphrase"}, "encrypt needs --key or --key-file"},
        {{"decrypt", "--key", "k", "--passphrase-file", "p"}, "decrypt takes no passphrase"},
        {{"info", "a.bmp", "--passphrase"}, "info takes no passphrase"},
        {{"unseal", "--key-file", "k"}, "unseal takes no key"},
        {{"seal", "t.txt"}, "seal needs --passphrase-file FILE or --passphrase"},
        // Then the options together, and what standard input can give.
        {{"hide", "a.bmp", "-", "--key", "", "--passphrase"},
         "a key does not go with a passphrase: the sealed text "
         "keeps every byte, which the keyword cipher would "
         "upper-case, and sealing already hides them all"},
        {{"encrypt", "-", "--key="}, "--key is empty"},
        {{"seal", "--passphrase-file=", "t.txt"}, "--passphrase-file needs a file name"},
        {{"encrypt", "--key-file", "", "t.txt"}, "--key-file needs a file name"},
        {{"hide", "a.bmp", "t.txt", "--output="}, "--output needs a file name"},
        {{"info", "a.bmp", "--output="}, "--output goes with hide and conceal only"},
        {{"encrypt", "--key-file", "-"}, "standard input cannot give both the key and the text"},
        {{"hide", "-", "-", "--key-file", "-"}, "standard input cannot give both the key and the text"},
        {{"unseal", "-", "--passphrase"}, "standard input cannot give both the passphrase and the text"},
        {{"hide", "a.bmp", "-", "--passphrase-file", "-"},
         "standard input cannot give both the passphrase and the text"},
        // Standard input may give one of them.
        {{"hide", "./-", "t.txt", "--key-file", "-", "--output", "o.bmp"}, ""},
        // An image is a file, read or written whole: "-" is no stream there, and ./- names a file.
        {{"hide", "-", "t.txt", "--key-file", "-", "--output", "o.bmp"},
         "IMAGE - is refused: an image is read from a file, not from standard input"},
        {{"reveal", "--", "-"}, "IMAGE - is refused: an image is read from a file, not from standard input"},
        {{"info", "-"}, "IMAGE - is refused: an image is read from a file, not from standard input"},
        {{"hide", "a.bmp", "t.txt", "--output", "-"},
         "--output - is refused: the cipher image is written to a file, not to standard output"},
        {{"hide", "a.bmp", "-", "--output=-"},
         "--output - is refused: the cipher image is written to a file, not to standard output"},
        {{"hide", "a.bmp", "t.txt", "--output", "./-"}, ""},
        {{"encrypt", "t.txt", "--key-file=-"}, ""},
        {{"seal", "--passphrase", "--", "-t.txt"}, ""},
        {{"seal", "--passphrase", "--", "-t.txt", "--key"}, "seal takes at most one TEXTFILE"},
        {{"reveal", "a.bmp", "--passphrase-file", "-"}, ""},
    };
    for (const Case& c : cases) {
        // EXPECT lets the loop go on after a wrong row, and the printed arguments tell which row
        // it was.
        EXPECT_EQ(usageError(c.args), c.error) << ::testing::PrintToString(c.args);
    }
}

// What the checks and the texts take from each row is there, so that a new row cannot make a
// message out of nothing.
TEST(CommandTable, EveryRowHasWhatItsMessagesNeed) {
    // One set for commands and options alike, filled by both loops below, so an option that took a
    // command's name would fail too.
    std::set<std::string> names;
    for (const CommandRow& command : commandTable()) {
        SCOPED_TRACE(command.name);
        // insert gives false in second when the name is in the set already.
        EXPECT_TRUE(names.insert(command.name).second) << "one row a name";
        EXPECT_NE(command.run, nullptr);
        EXPECT_FALSE(command.help.empty());
        // rfind with a start of 0 can match at the front alone, which makes this a starts-with
        // test. The space after the name keeps a longer word from passing: an example beginning
        // "mirelith-cli sealed" would not do for seal.
        EXPECT_EQ(std::string(command.example).rfind(std::string("mirelith-cli ") + command.name + " ", 0), 0u);
        for (const GroupUse& use : command.groups) {
            // Required implies needs: a use that is not required passes whatever its group holds.
            EXPECT_TRUE(!use.required || groupOf(use.group).needs) << "a group a command needs says so";
        }
        for (const Operand& operand : command.operands) {
            // The same form of rule: an operand that may come from standard input must have its
            // what, and another may leave it unset.
            EXPECT_TRUE(!operand.fromInput || operand.what);
        }
    }
    for (std::size_t i = 0; i < groupTable().size(); ++i) {
        // The id's number must equal the row's index, so the row at index 2 has the id numbered 2.
        // A group put in the middle of the table but at the end of the ids fails here.
        EXPECT_EQ(static_cast<std::size_t>(groupTable()[i].id), i) << "groupOf finds a group by its place";
    }
    for (const OptionRow& option : optionTable()) {
        SCOPED_TRACE(option.name);
        EXPECT_TRUE(names.insert(option.name).second) << "one row a name";
        // Two bools that must differ: exactly one of text and flag is set, so both null fails just
        // as both set does.
        EXPECT_NE(option.text == nullptr, option.flag == nullptr) << "a value or a flag";
        // A value name goes with an option that takes text, and a flag has none.
        EXPECT_EQ(option.valueName != nullptr, option.text != nullptr);
        EXPECT_FALSE(option.help.empty());
        const OptionGroup& group = groupOf(option.group);
        // An option whose input is Never passes without a noun in its group; another needs one.
        EXPECT_TRUE(option.input == FromInput::Never || group.noun) << "standard input names the group";
        const auto inGroup = [&](const OptionRow& other) { return other.group == option.group; };
        // The count takes in the option itself, so more than one means another option shares its
        // group. Such a group needs the text for two of its options given together, as --key and
        // --key-file have.
        if (std::count_if(optionTable().begin(), optionTable().end(), inGroup) > 1) {
            EXPECT_TRUE(group.notBoth);
        }
    }
}

} // namespace
} // namespace mirelith
