#include "cli/cli_options.h"

#include <array>

namespace mirelith::cli {

const char* const kUsage =
    "usage: mirelith-cli hide IMAGE TEXTFILE [--key KEY | --key-file FILE | PASSPHRASE] [--output PATH]\n"
    "       mirelith-cli reveal IMAGE [--key KEY | --key-file FILE | PASSPHRASE]\n"
    "       mirelith-cli encrypt|decrypt (--key KEY | --key-file FILE) [TEXTFILE]\n"
    "       mirelith-cli seal|unseal PASSPHRASE [TEXTFILE]\n"
    "       mirelith-cli info IMAGE\n"
    "       mirelith-cli --help | --version\n"
    "PASSPHRASE is --passphrase-file FILE, or --passphrase to be asked on the terminal.\n";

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
    "  seal [TEXTFILE]       Print the text (any bytes, at most 683) sealed under the passphrase, as one\n"
    "                        line of at most 993 printable characters that any carrier holds. hide\n"
    "                        without a key hides such a line exactly, not upper-cased, less its line end.\n"
    "                          mirelith-cli seal --passphrase-file pass.txt note.txt > sealed.txt\n"
    "  unseal [TEXTFILE]     Print the exact bytes sealed in the text (one line; a line end after it is\n"
    "                        ignored).\n"
    "                          mirelith-cli unseal --passphrase sealed.txt\n"
    "  info IMAGE            Print size, depth, how many characters it can carry, its message length\n"
    "                        and whether the message is sealed. It takes no key and no passphrase.\n"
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
    "  --passphrase-file FILE\n"
    "                        Seal with hide, unseal with reveal, under the first line of FILE (at most\n"
    "                        4096 bytes, taken byte for byte; a carriage return at its end is dropped).\n"
    "                        With hide the text (any bytes, at most 683) is sealed, not upper-cased.\n"
    "                        Sealing is Argon2id (3 passes over 256 MiB) and XChaCha20-Poly1305.\n"
    "  --passphrase          Ask for the passphrase on the terminal that is standard input, with echo\n"
    "                        off (twice to seal).\n"
    "                        A passphrase is never taken from the command line. A passphrase does not\n"
    "                        go with --key: the sealed text keeps every byte, and the cipher would not.\n"
    "  --output PATH         Where hide writes the cipher image; never the image, the text, the key or\n"
    "                        the passphrase file.\n"
    "  --                    End of options: later arguments are operands even if they begin with '-'.\n"
    "  TEXTFILE \"-\" (or none, for encrypt, decrypt, seal and unseal) reads standard input.\n"
    "\n"
    "Exit status: 0 done, 1 refused or failed (the reason on standard error; a result that cannot be\n"
    "written to standard output fails too; a wrong passphrase or a changed sealed message prints\n"
    "nothing on standard output), 2 wrong usage.\n";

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
        if (arg == "--passphrase") {
            options.askPassphrase = true;
            continue;
        }
        if (arg.rfind("--passphrase=", 0) == 0) {
            return Error{"a passphrase is never taken from the command line: give --passphrase-file FILE, or "
                         "--passphrase to be asked",
                         ErrorKind::Usage};
        }
        const std::array<std::pair<const char*, std::optional<std::string>*>, 4> valued = {
            {{"--key", &options.key},
             {"--key-file", &options.keyFile},
             {"--output", &options.output},
             {"--passphrase-file", &options.passphraseFile}}};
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
    if (options.askPassphrase && options.passphraseFile) {
        return Error{"give --passphrase or --passphrase-file, not both", ErrorKind::Usage};
    }
    return options;
}

bool usesPassphrase(const CliOptions& options) {
    return options.askPassphrase || options.passphraseFile.has_value();
}

Status checkCommand(const CliOptions& options) {
    const std::string& command = options.command;
    const bool hide = command == "hide";
    const bool filter = command == "encrypt" || command == "decrypt";
    const bool sealing = command == "seal" || command == "unseal";
    const bool keyed = options.key || options.keyFile;
    const bool passphrase = usesPassphrase(options);
    auto usage = [](std::string why) { return Status(Error{std::move(why), ErrorKind::Usage}); };
    if (!hide && command != "reveal" && !filter && !sealing && command != "info") {
        return usage("unknown command " + command);
    }
    const std::size_t operands = options.operands.size();
    if (hide && operands != 2) {
        return usage("hide takes IMAGE and TEXTFILE");
    }
    if ((command == "reveal" || command == "info") && operands != 1) {
        return usage(command + " takes IMAGE");
    }
    if ((filter || sealing) && operands > 1) {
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
    if ((filter || command == "info") && passphrase) {
        return usage(command + " takes no passphrase");
    }
    if (sealing && keyed) {
        return usage(command + " takes no key");
    }
    if (sealing && !passphrase) {
        return usage(command + " needs --passphrase-file FILE or --passphrase");
    }
    // Substituting before sealing would add nothing to the sealing and lose the text's case;
    // after sealing it would break the sealed text.
    if (keyed && passphrase) {
        return usage("a key does not go with a passphrase: the sealed text keeps every byte, which the keyword "
                     "cipher would upper-case, and sealing already hides them all");
    }
    if (options.key && options.key->empty()) {
        return usage("--key is empty");
    }
    const bool textFromInput =
        (hide && options.operands[1] == "-") || ((filter || sealing) && (operands == 0 || options.operands[0] == "-"));
    if (textFromInput && options.keyFile == "-") {
        return usage("standard input cannot give both the key and the text");
    }
    if (textFromInput && (options.passphraseFile == "-" || options.askPassphrase)) {
        return usage("standard input cannot give both the passphrase and the text");
    }
    return Status::ok();
}

} // namespace mirelith::cli
