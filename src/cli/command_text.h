#pragma once

#include "cli/command_table.h"

#include <string>
#include <vector>

// The usage and help texts, made from the command table.
namespace mirelith::cli {

// Whether a group with a short name shows it ("PASSPHRASE", as the usage text does) or spells
// its options out (as the manual page's synopsis does).
enum class SynopsisForm { Short, Full };

// One line a command, after "mirelith-cli ": commands of the same form share a line
// ("encrypt|decrypt (--key KEY | --key-file FILE) [TEXTFILE]"); the program options come last.
std::vector<std::string> synopsisLines(SynopsisForm form);

// "hide IMAGE TEXTFILE", "encrypt [TEXTFILE]": the command as --help and the manual page head it.
std::string commandLabel(const CommandRow& command);

// The synopsis lines, then what each short name stands for.
const std::string& usageText();

// The commands, options and exit statuses; --help prints it, an empty line and usageText().
const std::string& helpText();

// "a", "a and b", "a, b and c".
std::string joinWithAnd(const std::vector<std::string>& words);

} // namespace mirelith::cli
