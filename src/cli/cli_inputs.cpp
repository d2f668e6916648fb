/*
 * Reads the texts and keys of the commands from a named file, or from standard input for "-", and
 * words failures so that they name the source. Each reader hands readInput a bounded read; where
 * the bound lies past the limit, the surplus shows that an input is too long. Plain texts to be
 * sealed and keys call refuseDumpsAndTracing before they are read or converted.
 * checkOutputIsNoInput reads nothing and compares only names and file identities.
 */
#include "cli/cli_inputs.h"

#include "base/bounded_read.h"
#include "base/cp1252.h"
#include "base/posix_io.h"
#include "carrier/carrier_format.h"
#include "cli/no_dumps.h"
#include "seal/sealed_format.h"

#include <sys/stat.h>

namespace mirelith::cli {
namespace {

// source is "--key" or the name of the key file, so the error says where the unusable key came
// from.
Result<std::string> keyFromUtf8(const std::string& source, const std::string& key) {
    Result<std::string> converted = utf8ToCp1252(key);
    if (!converted) {
        return pathError(source, converted.error());
    }
    return converted;
}

// The file an input names ("-" for in), or the output path names; none when there is none.
std::optional<struct stat> statOf(const std::string& path, std::FILE* in) {
    // For "-" the stream's descriptor is examined, which finds the file a shell redirected into
    // it. With a null in, "-" is an ordinary file name, as an output path needs.
    struct stat about {};
    const int got = in != nullptr && path == "-" ? ::fstat(::fileno(in), &about) : ::stat(path.c_str(), &about);
    if (got != 0) {
        return std::nullopt;
    }
    return about;
}

} // namespace

std::string sourceName(const std::string& path) {
    return path == "-" ? kStandardInput : path;
}

Result<std::string> readHideText(const std::string& path, std::FILE* in) {
    const std::size_t bound = carrier::kMaxMessageChars + 1;
    return readInput(path, in, [&](int fd) { return readAtMost(fd, bound); });
}

Result<seal::SecretBytes> readSealText(const std::string& path, std::FILE* in) {
    refuseDumpsAndTracing();
    Result<seal::SecretBytes> text = readInput(path, in, [](int fd) -> Result<seal::SecretBytes> {
        // The one byte beyond the limit lets the size check below tell a text that is too long
        // from one that just fits.
        Result<seal::SecretBytes> bytes = seal::SecretBytes::allocate(seal::kMaxPlainBytes + 1);
        if (!bytes) {
            return bytes.error();
        }
        Result<std::size_t> got = readFull(fd, std::span(bytes->data(), bytes->capacity()));
        if (!got) {
            return got.error();
        }
        bytes->resize(got.value());
        return bytes;
    });
    if (text && text->size() > seal::kMaxPlainBytes) {
        return pathError(sourceName(path),
                         "longer than " + std::to_string(seal::kMaxPlainBytes) +
                             " bytes, the most a sealed message holds",
                         ErrorKind::Limit);
    }
    return text;
}

Result<std::string> readSealedText(const std::string& path, std::FILE* in) {
    // The 3 extra characters leave room for CR, LF and one more. A text of exactly kMaxSealedChars
    // followed by CR LF loses both and passes; with anything further it stays over the limit.
    Result<std::string> text = readInput(path, in, [](int fd) { return readAtMost(fd, seal::kMaxSealedChars + 3); });
    if (!text) {
        return text;
    }
    std::string sealed = withoutLineEnd(std::move(text).value());
    if (sealed.size() > seal::kMaxSealedChars) {
        return pathError(sourceName(path),
                         "longer than " + std::to_string(seal::kMaxSealedChars) +
                             " characters, so not a sealed message",
                         ErrorKind::Limit);
    }
    return sealed;
}

// Only one line end goes: "AB\r\n" gives "AB", "AB\n\n" gives "AB\n", and a CR with no LF after it
// stays.
std::string withoutLineEnd(std::string text) {
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
    }
    return text;
}

std::optional<std::string> asSealedText(const std::string& text) {
    std::string sealed = withoutLineEnd(text);
    if (!seal::parseSealed(sealed)) {
        return std::nullopt;
    }
    return sealed;
}

Result<std::string> readFilterText(const std::string& path, std::FILE* in) {
    Result<std::string> text = readInput(path, in, [](int fd) { return readToEnd(fd, kMaxFilterText); });
    // Only the Limit error is reworded; readInput has already put the source into the others.
    if (!text && text.kind() == ErrorKind::Limit) {
        return pathError(sourceName(path), "longer than 1 MiB, the most encrypt and decrypt take", ErrorKind::Limit);
    }
    return text;
}

Result<std::optional<std::string>> readKey(const CliOptions& options, std::FILE* in) {
    if (options.key || options.keyFile) {
        refuseDumpsAndTracing();
    }
    // When both are given, --key is used and the key file is not read.
    if (options.key) {
        Result<std::string> key = keyFromUtf8("--key", *options.key);
        if (!key) {
            return key.error();
        }
        return std::optional<std::string>(std::move(key).value());
    }
    if (!options.keyFile) {
        return std::optional<std::string>();
    }
    const std::string source = sourceName(*options.keyFile);
    Result<std::string> line = readInput(*options.keyFile, in, [](int fd) { return readFirstLine(fd, kMaxKeyLine); });
    if (!line) {
        if (line.kind() == ErrorKind::Limit) {
            return pathError(source, "the first line is longer than " + std::to_string(kMaxKeyLine) + " bytes",
                             ErrorKind::Limit);
        }
        return line.error();
    }
    std::string& text = line.value();
    // The CR of a CR LF line end would otherwise count as a key symbol, and BuildKeyAlphabet would
    // give it a place and shift the letters after it.
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    // An empty first line is no key at all: without this, hide would not encipher.
    if (text.empty()) {
        return pathError(source, "the key (the first line) is empty", ErrorKind::Other);
    }
    Result<std::string> key = keyFromUtf8(source, text);
    if (!key) {
        return key.error();
    }
    return std::optional<std::string>(std::move(key).value());
}

Status checkOutputIsNoInput(const std::string& output, const std::vector<std::string>& inputs, std::FILE* in) {
    const std::optional<struct stat> target = statOf(output, nullptr);
    for (const std::string& input : inputs) {
        // Equal names are caught even when the file cannot be examined. "-" is left out because as
        // an input it means standard input, but as an output a file of that name.
        bool same = input == output && input != "-";
        // Without a target there is no device and inode to compare, and the names alone decide.
        if (!same && target) {
            const std::optional<struct stat> source = statOf(input, in);
            same = source && source->st_dev == target->st_dev && source->st_ino == target->st_ino;
        }
        if (same) {
            return Error{"the cipher image must not be written over " + sourceName(input), ErrorKind::Usage};
        }
    }
    return Status::ok();
}

} // namespace mirelith::cli
