#include "cli/cli_passphrase.h"

#include "base/bounded_read.h"
#include "cli/cli_inputs.h"
#include "cli/no_dumps.h"
#include "cli/terminal_echo.h"
#include "cli/typed_line.h"

#include <unistd.h>

#include <span>
#include <string>

namespace mirelith::cli {
namespace {

// A passphrase read straight into locked memory by read, which gets its span, without the line
// end or a carriage return before it.
template <typename Read> Result<seal::SecretBytes> readLine(Read read) {
    Result<seal::SecretBytes> line = seal::SecretBytes::allocate(kMaxPassphrase + 1);
    if (!line) {
        return line.error();
    }
    Result<std::size_t> length = read(std::span(line->data(), line->capacity()));
    if (!length) {
        return length.error();
    }
    std::size_t have = length.value();
    if (have > 0 && line->data()[have - 1] == '\r') {
        --have;
    }
    line->resize(have);
    return line;
}

Result<seal::SecretBytes> fromFile(const std::string& path, std::FILE* in) {
    Result<seal::SecretBytes> line = readInput(path, in, [](int fd) {
        return readLine([fd](std::span<std::uint8_t> into) { return readFirstLineInto(fd, into); });
    });
    if (line && line->empty()) {
        return pathError(sourceName(path), "the passphrase (the first line) is empty", ErrorKind::Other);
    }
    return line;
}

Result<seal::SecretBytes> ask(int fd, Output& err, const char* prompt) {
    // Echo goes off before the prompt shows, so nothing typed after it is ever echoed.
    Result<TerminalEcho> quiet = TerminalEcho::turnOff(fd);
    if (!quiet) {
        return pathError("the terminal", quiet.error());
    }
    const auto show = [&] {
        err.write(prompt);
        err.flush();
    };
    show();
    Result<seal::SecretBytes> line =
        readLine([&](std::span<std::uint8_t> into) { return readTypedLine(quiet.value(), into, show); });
    quiet->restore();
    // The terminal shows no line end either: what comes next starts on a line of its own.
    err.write("\n");
    err.flush();
    if (!line && line.kind() == ErrorKind::Limit) {
        return pathError("the terminal", "the passphrase is longer than " + std::to_string(kMaxPassphrase) + " bytes",
                         ErrorKind::Limit);
    }
    if (!line) {
        return pathError("the terminal", line.error());
    }
    if (line->empty()) {
        return Error{"the passphrase is empty", ErrorKind::Other};
    }
    return line;
}

Result<seal::SecretBytes> fromTerminal(std::FILE* in, Output& err, PassphraseUse use) {
    const int fd = ::fileno(in);
    if (::isatty(fd) == 0) {
        return Error{"--passphrase asks on a terminal, and standard input is not one: give --passphrase-file FILE",
                     ErrorKind::Usage};
    }
    Result<seal::SecretBytes> first = ask(fd, err, "Passphrase: ");
    if (!first || use == PassphraseUse::Open) {
        return first;
    }
    Result<seal::SecretBytes> again = ask(fd, err, "Passphrase again: ");
    if (!again) {
        return again.error();
    }
    if (!seal::sameBytes(first.value(), again.value())) {
        return Error{"the two passphrases differ", ErrorKind::Other};
    }
    return first;
}

} // namespace

Result<seal::SecretBytes> readPassphrase(const CliOptions& options, std::FILE* in, Output& err, PassphraseUse use) {
    refuseDumpsAndTracing();
    // "-" on a terminal is typed there, as --passphrase is, never shown.
    if (options.passphraseFile && (*options.passphraseFile != "-" || ::isatty(::fileno(in)) == 0)) {
        return fromFile(*options.passphraseFile, in);
    }
    return fromTerminal(in, err, use);
}

} // namespace mirelith::cli
