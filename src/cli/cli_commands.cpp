#include "cli/cli_commands.h"

#include "bmp/bmp_reader.h"
#include "carrier/carrier_reader.h"
#include "carrier/hide_command.h"
#include "carrier/reveal_command.h"
#include "cipher/key_alphabet.h"
#include "cipher/substitution.h"
#include "cipher/text_case.h"
#include "cli/cli_host.h"
#include "cli/cli_inputs.h"

#include <cstdio>

namespace mirelith::cli {
namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

struct Streams {
    std::FILE* in;
    Output& out;
    Output& err;
};

int usageError(const Streams& io, const std::string& why) {
    io.err.print("mirelith-cli: %s\n%s", why.c_str(), kUsage);
    return kUsageError;
}

int failure(const Streams& io, const std::string& why) {
    io.err.print("mirelith-cli: %s\n", why.c_str());
    return kFailed;
}

int exitFor(CommandOutcome outcome) {
    return outcome == CommandOutcome::Completed ? kDone : kFailed;
}

std::string hideOutput(const CliOptions& options) {
    return options.output.value_or(cipherPathFor(options.operands[0]));
}

// Hide's output may replace none of its inputs: the image, the text or the key file.
Status hideOutputApart(const CliOptions& options, std::FILE* in) {
    if (options.command != "hide") {
        return Status::ok();
    }
    std::vector<std::string> inputs = options.operands;
    if (options.keyFile) {
        inputs.push_back(*options.keyFile);
    }
    return checkOutputIsNoInput(hideOutput(options), inputs, in);
}

int hide(const CliOptions& options, const std::optional<std::string>& key, const Streams& io) {
    const std::string& image = options.operands[0];
    const std::string output = hideOutput(options);
    Result<std::string> text = readHideText(options.operands[1], io.in);
    if (!text) {
        return failure(io, text.message());
    }
    CliHost window(io.out, io.err);
    WindowState state;
    state.strImagePath = image;
    window.plaintext = text.value();
    state.strPayload = key ? EncryptMessage(text.value(), BuildKeyAlphabet(*key)) : toUpperAscii(text.value());
    return exitFor(runHide(state, window, output));
}

int reveal(const CliOptions& options, const std::optional<std::string>& key, const Streams& io) {
    CliHost window(io.out, io.err);
    WindowState state;
    state.strCipherPath = options.operands[0];
    const CommandOutcome outcome = runReveal(state, window);
    if (outcome == CommandOutcome::Completed) {
        io.out.write(key ? DecryptMessage(window.ciphertext, BuildKeyAlphabet(*key)) : window.ciphertext);
    }
    return exitFor(outcome);
}

int transform(const CliOptions& options, const std::optional<std::string>& key, const Streams& io, bool encrypt) {
    Result<std::string> text = readFilterText(options.operands.empty() ? "-" : options.operands[0], io.in);
    if (!text) {
        return failure(io, text.message());
    }
    const std::string alphabet = BuildKeyAlphabet(*key);
    io.out.write(encrypt ? EncryptMessage(text.value(), alphabet) : DecryptMessage(text.value(), alphabet));
    return kDone;
}

int info(const CliOptions& options, const Streams& io) {
    // Beyond the header only the pixels of a carrier header are read, whatever the picture.
    Result<Bitmap> picture = loadBmpFile(options.operands[0], {}, LoadMode::Paged, kCarrierHeaderCorner);
    if (!picture) {
        return failure(io, picture.message());
    }
    const Bitmap& bitmap = picture.value();
    io.out.print("width: %d\nheight: %d\nbits per pixel: %d\n", bitmap.width(), bitmap.height(), bitmap.bitsPerPixel());
    if (bitmap.bitsPerPixel() == 24) {
        io.out.print("capacity: %d characters\n", messageCapacity(bitmap.width(), bitmap.height()));
    } else {
        io.out.print("capacity: 0 characters (only 24-bit images can carry a message)\n");
    }
    const std::optional<std::int32_t> length = carrierMessageLength(bitmap);
    if (!length) {
        io.out.print("message: none\n");
    } else if (!messageLengthInRange(*length)) {
        io.out.print("message: header with a length out of range (%d)\n", *length);
    } else {
        io.out.print("message: %d characters\n", *length);
    }
    return kDone;
}

} // namespace

int runCli(const CliOptions& options, std::FILE* in, Output& out, Output& err) {
    const Streams io{in, out, err};
    if (options.help) {
        out.write(kHelp);
        out.write("\n");
        out.write(kUsage);
        return kDone;
    }
    if (options.version) {
        out.write("mirelith-cli " MIRELITH_VERSION "\n");
        return kDone;
    }
    if (options.command.empty()) {
        return usageError(io, "no command given");
    }
    if (Status usage = checkCommand(options); !usage) {
        return usageError(io, usage.message());
    }
    if (Status apart = hideOutputApart(options, in); !apart) {
        return usageError(io, apart.message());
    }
    Result<std::optional<std::string>> key = readKey(options, in);
    if (!key) {
        return failure(io, key.message());
    }
    if (options.command == "hide") {
        return hide(options, key.value(), io);
    }
    if (options.command == "reveal") {
        return reveal(options, key.value(), io);
    }
    if (options.command == "info") {
        return info(options, io);
    }
    return transform(options, key.value(), io, options.command == "encrypt");
}

} // namespace mirelith::cli
