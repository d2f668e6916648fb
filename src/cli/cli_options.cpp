#include "cli/cli_options.h"

#include <array>

namespace mirelith::cli {

const char* const kUsage = "usage: mirelith-cli hide IMAGE TEXTFILE [--key KEY | --key-file FILE] [--output PATH]\n"
                           "       mirelith-cli reveal IMAGE [--key KEY | --key-file FILE]\n"
                           "       mirelith-cli encrypt|decrypt (--key KEY | --key-file FILE) [TEXTFILE]\n"
                           "       mirelith-cli info IMAGE\n"
                           "       mirelith-cli --help | --version\n";

const char* const kHelp =
    "mirelith-cli: hides a short text in the lowest bits of a 24-bit BMP image and reads it back.\n"
    "\n"
    "Commands:\n"
    "  hide IMAGE TEXTFILE   Hide the text (at most 993 bytes, taken byte for byte) in IMAGE. The cipher\n"
    "                        image goes beside it: the image path less its last four characters, then\n"
    "                        \"b.bmp\", unless --output names another path. No input is ever written.\n"
    "                          mirelith-cli hide sea.bmp note.txt          (writes seab.bmp)\n"
    "  reveal IMAGE          Print the hidden text, byte for byte, with no newline added.\n"
    "                          mirelith-cli reveal seab.bmp\n"
    "  encrypt [TEXTFILE]    Print the text (at most 1 MiB) upper-cased and enciphered with the key.\n"
    "                          mirelith-cli encrypt --key-file key.txt note.txt\n"
    "  decrypt [TEXTFILE]    Print the text (at most 1 MiB) deciphered with the key, lower-cased.\n"
    "                          mirelith-cli decrypt --key-file key.txt secret.txt\n"
    "  info IMAGE            Print size, depth, how many characters it can carry and its message length.\n"
    "                        It takes no key.\n"
    "                          mirelith-cli info seab.bmp\n"
    "\n"
    "Options:\n"
    "  --key KEY             Keyword of the substitution cipher over A-Z. With hide the text is enciphered\n"
    "                        before hiding; with reveal the text is deciphered after reading.\n"
    "                        Keys are UTF-8, turned into Windows-1252 as the window's key field holds\n"
    "                        them; a character that code page lacks is refused, and so is an empty key.\n"
    "                        A key on the command line can be seen by other users in the process list:\n"
    "                        prefer --key-file.\n"
    "  --key-file FILE       Read the key from the first line of FILE (at most 4096 bytes). \"-\" is\n"
    "                        standard input, which then cannot also give the text.\n"
    "  --output PATH         Where hide writes the cipher image; never the image, the text or the key file.\n"
    "  --                    End of options: later arguments are operands even if they begin with '-'.\n"
    "  TEXTFILE \"-\" (or none, for encrypt and decrypt) reads standard input.\n"
    "\n"
    "Exit status: 0 done, 1 refused or failed (the reason on standard error; a result that cannot be\n"
    "written to standard output fails too), 2 wrong usage.\n";

Result<CliOptions> parseArguments(const std::vector<std::string>& args) {
    CliOptions options;
    bool operandsOnly = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (operandsOnly || arg == "-" || arg.empty() || arg[0] != '-') {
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
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg == "--version") {
            options.version = true;
            continue;
        }
        const std::array<std::pair<const char*, std::optional<std::string>*>, 3> valued = {
            {{"--key", &options.key}, {"--key-file", &options.keyFile}, {"--output", &options.output}}};
        bool matched = false;
        for (const auto& [name, slot] : valued) {
            const std::string prefix = std::string(name) + "=";
            if (arg == name) {
                if (i + 1 >= args.size()) {
                    return Error{std::string(name) + " needs a value", ErrorKind::Usage};
                }
                *slot = args[++i];
                matched = true;
            } else if (arg.rfind(prefix, 0) == 0) {
                *slot = arg.substr(prefix.size());
                matched = true;
            }
        }
        if (!matched) {
            return Error{"unknown option " + arg, ErrorKind::Usage};
        }
    }
    if (options.key && options.keyFile) {
        return Error{"give --key or --key-file, not both", ErrorKind::Usage};
    }
    return options;
}

Status checkCommand(const CliOptions& options) {
    const std::string& command = options.command;
    const bool hide = command == "hide";
    const bool filter = command == "encrypt" || command == "decrypt";
    const bool keyed = options.key || options.keyFile;
    auto usage = [](std::string why) { return Status(Error{std::move(why), ErrorKind::Usage}); };
    if (!hide && command != "reveal" && !filter && command != "info") {
        return usage("unknown command " + command);
    }
    const std::size_t operands = options.operands.size();
    if (hide && operands != 2) {
        return usage("hide takes IMAGE and TEXTFILE");
    }
    if ((command == "reveal" || command == "info") && operands != 1) {
        return usage(command + " takes IMAGE");
    }
    if (filter && operands > 1) {
        return usage(command + " takes at most one TEXTFILE");
    }
    if (options.output && !hide) {
        return usage("--output goes with hide only");
    }
    if (command == "info" && keyed) {
        return usage("info takes no key");
    }
    if (filter && !keyed) {
        return usage(command + " needs --key or --key-file");
    }
    if (options.key && options.key->empty()) {
        return usage("--key is empty");
    }
    const bool textFromInput =
        (hide && options.operands[1] == "-") || (filter && (operands == 0 || options.operands[0] == "-"));
    if (textFromInput && options.keyFile == "-") {
        return usage("standard input cannot give both the key and the text");
    }
    return Status::ok();
}

} // namespace mirelith::cli
