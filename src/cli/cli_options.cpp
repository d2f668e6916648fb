/*
 * Sorts the argument words into a CliOptions in one pass from left to right, then counts the given
 * options of each group. A word is tried as an operand, as a program option and last as a row of
 * the option table, and the first Usage error ends the parse. Whether the command exists, and
 * takes what was given, is not asked here.
 */
#include "cli/cli_options.h"

#include "cli/command_table.h"

#include <algorithm>

namespace mirelith::cli {
namespace {

Error usage(std::string why) {
    return Error{std::move(why), ErrorKind::Usage};
}

// Matches the whole word, so "--help=x" is not found here and takeOption refuses it as unknown.
// The alias may be null and is tested before it is compared.
const ProgramOption* findProgramOption(const std::string& arg) {
    for (const ProgramOption& option : programOptions()) {
        if (arg == option.name || (option.alias && arg == option.alias)) {
            return &option;
        }
    }
    return nullptr;
}

// Takes the option at args[i], "--name", "--name VALUE" or "--name=VALUE"; i moves past a value.
Status takeOption(CliOptions& options, const std::vector<std::string>& args, std::size_t& i) {
    const std::string& arg = args[i];
    const std::size_t equals = arg.find('=');
    // Without '=' equals is npos and substr gives the whole word. "--key=a=b" splits at the first
    // '=', into "--key" and "a=b".
    const OptionRow* option = findOption(arg.substr(0, equals));
    if (!option) {
        return usage("unknown option " + arg);
    }
    if (option->flag) {
        if (equals != std::string::npos) {
            return usage(option->refusedValue ? option->refusedValue : "unknown option " + arg);
        }
        options.*option->flag = true;
        return Status::ok();
    }
    // The last of two would win without a word, and the other was meant too.
    if ((options.*option->text).has_value()) {
        return usage(std::string(option->name) + " given twice");
    }
    if (equals != std::string::npos) {
        // "--key=" stores an empty string, which still counts as given; checkCommand judges empty
        // values.
        options.*option->text = arg.substr(equals + 1);
        return Status::ok();
    }
    if (i + 1 >= args.size()) {
        return usage(std::string(option->name) + " needs a value");
    }
    // The next word is the value whatever it looks like, even "--" or "--help". Moving i keeps the
    // caller's loop from parsing it again.
    options.*option->text = args[++i];
    return Status::ok();
}

} // namespace

Result<CliOptions> parseArguments(const std::vector<std::string>& args) {
    CliOptions options;
    bool operandsOnly = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (operandsOnly || arg == "-" || arg.empty() || arg[0] != '-') {
            // The first operand names the command unless a program option came before it: "--help
            // hide" leaves command empty and puts "hide" among the operands.
            if (options.command.empty() && !options.help && !options.version) {
                options.command = arg;
            } else {
                options.operands.push_back(arg);
            }
            continue;
        }
        if (arg == "--") {
            operandsOnly = true;
            continue;
        }
        if (const ProgramOption* program = findProgramOption(arg)) {
            options.*program->flag = true;
            continue;
        }
        if (Status taken = takeOption(options, args, i); !taken) {
            return taken.error();
        }
    }
    for (const OptionGroup& group : groupTable()) {
        const auto given = [&](const OptionRow& option) {
            return option.group == group.id && isGiven(options, option);
        };
        // Counts rows, not words, so a repeated --passphrase is still one. Output has a single row
        // and cannot reach 2, which is why it can do without a notBoth message.
        if (std::count_if(optionTable().begin(), optionTable().end(), given) > 1) {
            return usage(group.notBoth);
        }
    }
    return options;
}

bool usesPassphrase(const CliOptions& options) {
    return givenOf(options, GroupId::Passphrase) != nullptr;
}

} // namespace mirelith::cli
