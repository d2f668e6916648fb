#include "cli/cli_commands.h"

#include "base/posix_io.h"
#include "bmp/bmp_reader.h"
#include "carrier/carrier_reader.h"
#include "carrier/hide_command.h"
#include "carrier/reveal_command.h"
#include "cipher/key_alphabet.h"
#include "cipher/substitution.h"
#include "cipher/text_case.h"
#include "cli/cli_host.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace mirelith::cli {
namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

struct Streams {
    std::FILE* in;
    std::FILE* out;
    std::FILE* err;
};

int usageError(const Streams& io, const std::string& why) {
    std::fprintf(io.err, "mirelith-cli: %s\n%s", why.c_str(), kUsage);
    return kUsageError;
}

int failure(const Streams& io, const std::string& why) {
    std::fprintf(io.err, "mirelith-cli: %s\n", why.c_str());
    return kFailed;
}

// "-" is standard input; any other name a file, read byte for byte.
Result<std::string> readText(const std::string& path, std::FILE* in) {
    if (path != "-") {
        return readWholeFile(path, kAnySize);
    }
    // Nothing has read the stream before, so its descriptor is where its bytes start.
    Result<std::string> text = readToEnd(::fileno(in), kAnySize);
    if (!text) {
        return pathError("standard input", text.error());
    }
    return text;
}

// The key from --key, or the first line of --key-file; nothing when neither was given.
Result<std::optional<std::string>> readKey(const CliOptions& options, std::FILE* in) {
    if (options.key) {
        return std::optional<std::string>(*options.key);
    }
    if (!options.keyFile) {
        return std::optional<std::string>();
    }
    Result<std::string> file = readText(*options.keyFile, in);
    if (!file) {
        return file.error();
    }
    std::string line = file.value().substr(0, file.value().find('\n'));
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return std::optional<std::string>(line);
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (a == b) {
        return true;
    }
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

int exitFor(CommandOutcome outcome) {
    return outcome == CommandOutcome::Completed ? kDone : kFailed;
}

void writeBytes(std::FILE* out, const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fflush(out);
}

int hide(const CliOptions& options, const std::optional<std::string>& key, const Streams& io) {
    if (options.operands.size() != 2) {
        return usageError(io, "hide takes IMAGE and TEXTFILE");
    }
    const std::string& image = options.operands[0];
    const std::string output = options.output.value_or(cipherPathFor(image));
    if (sameFile(image, output)) {
        return usageError(io, "the cipher image must not be written over " + image);
    }
    Result<std::string> text = readText(options.operands[1], io.in);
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
    if (options.operands.size() != 1) {
        return usageError(io, "reveal takes IMAGE");
    }
    CliHost window(io.out, io.err);
    WindowState state;
    state.strCipherPath = options.operands[0];
    const CommandOutcome outcome = runReveal(state, window);
    if (outcome == CommandOutcome::Completed) {
        writeBytes(io.out, key ? DecryptMessage(window.ciphertext, BuildKeyAlphabet(*key)) : window.ciphertext);
    }
    return exitFor(outcome);
}

int transform(const CliOptions& options, const std::optional<std::string>& key, const Streams& io, bool encrypt) {
    if (!key) {
        return usageError(io, options.command + " needs --key or --key-file");
    }
    if (options.operands.size() > 1) {
        return usageError(io, options.command + " takes at most one TEXTFILE");
    }
    Result<std::string> text = readText(options.operands.empty() ? "-" : options.operands[0], io.in);
    if (!text) {
        return failure(io, text.message());
    }
    const std::string alphabet = BuildKeyAlphabet(*key);
    writeBytes(io.out, encrypt ? EncryptMessage(text.value(), alphabet) : DecryptMessage(text.value(), alphabet));
    return kDone;
}

int info(const CliOptions& options, const Streams& io) {
    if (options.operands.size() != 1) {
        return usageError(io, "info takes IMAGE");
    }
    // Beyond the header only the pixels of a carrier header are read, whatever the picture.
    Result<Bitmap> picture = loadBmpFile(options.operands[0], {}, LoadMode::Paged, kCarrierHeaderCorner);
    if (!picture) {
        return failure(io, picture.message());
    }
    const Bitmap& bitmap = picture.value();
    std::fprintf(io.out, "width: %d\nheight: %d\nbits per pixel: %d\n", bitmap.width(), bitmap.height(),
                 bitmap.bitsPerPixel());
    if (bitmap.bitsPerPixel() == 24) {
        std::fprintf(io.out, "capacity: %d characters\n", messageCapacity(bitmap.width(), bitmap.height()));
    } else {
        std::fprintf(io.out, "capacity: 0 characters (only 24-bit images can carry a message)\n");
    }
    const std::optional<std::int32_t> length = carrierMessageLength(bitmap);
    if (!length) {
        std::fprintf(io.out, "message: none\n");
    } else if (!messageLengthInRange(*length)) {
        std::fprintf(io.out, "message: header with a length out of range (%d)\n", *length);
    } else {
        std::fprintf(io.out, "message: %d characters\n", *length);
    }
    return kDone;
}

} // namespace

int runCli(const CliOptions& options, std::FILE* in, std::FILE* out, std::FILE* err) {
    const Streams io{in, out, err};
    if (options.help) {
        std::fputs(kHelp, out);
        std::fputs("\n", out);
        std::fputs(kUsage, out);
        return kDone;
    }
    if (options.version) {
        std::fputs("mirelith-cli " MIRELITH_VERSION "\n", out);
        return kDone;
    }
    if (options.command.empty()) {
        return usageError(io, "no command given");
    }
    Result<std::optional<std::string>> key = readKey(options, in);
    if (!key) {
        return failure(io, key.message());
    }
    if (options.command == "hide") {
        return hide(options, key.value(), io);
    }
    if (options.output) {
        return usageError(io, "--output goes with hide only");
    }
    if (options.command == "reveal") {
        return reveal(options, key.value(), io);
    }
    if (options.command == "encrypt" || options.command == "decrypt") {
        return transform(options, key.value(), io, options.command == "encrypt");
    }
    if (options.command == "info") {
        return info(options, io);
    }
    return usageError(io, "unknown command " + options.command);
}

} // namespace mirelith::cli
