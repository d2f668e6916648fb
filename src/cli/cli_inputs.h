#pragma once

#include "base/bounded_read.h"
#include "base/result.h"
#include "cli/cli_options.h"
#include "seal/secret_bytes.h"

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// The command line's inputs, each read no further than the command can use: a pipe, a device or
// a huge file costs no more than a short text.
namespace mirelith::cli {

inline constexpr const char* kStandardInput = "standard input";

// "standard input" for "-", else path: what errors about an input name.
std::string sourceName(const std::string& path);

// Runs read on the descriptor of path, or of in for "-"; errors name the source.
template <typename Read> auto readInput(const std::string& path, std::FILE* in, Read read) -> decltype(read(0)) {
    if (path != "-") {
        Result<FileDescriptor> fd = openForReading(path);
        if (!fd) {
            return fd.error();
        }
        auto bytes = read(fd->get());
        return bytes ? std::move(bytes) : decltype(read(0))(pathError(path, bytes.error()));
    }
    // Nothing has read the stream before, so its descriptor is where its bytes start.
    auto bytes = read(::fileno(in));
    return bytes ? std::move(bytes) : decltype(read(0))(pathError(kStandardInput, bytes.error()));
}

// The longest text encrypt and decrypt take: 1 MiB.
inline constexpr std::size_t kMaxFilterText = std::size_t{1} << 20;
// The longest first line of a key file.
inline constexpr std::size_t kMaxKeyLine = 4096;

// Hide's text from path ("-" for in): one byte more than the longest message at most, so that
// Hide refuses a longer text as "TEXT FILE TO LARGE" in its own order of checks.
Result<std::string> readHideText(const std::string& path, std::FILE* in);

// The text that seal or hide seals: at most seal::kMaxPlainBytes bytes, or refused. It is read
// straight into locked memory, as a passphrase is, by a process that can no longer be dumped or
// traced.
Result<seal::SecretBytes> readSealText(const std::string& path, std::FILE* in);

// The sealed text that unseal opens, without one line end after it; longer than a sealed text
// can be is refused.
Result<std::string> readSealedText(const std::string& path, std::FILE* in);

// text without one line end after it (LF or CR LF).
std::string withoutLineEnd(std::string text);

// text as a sealed text, when it is one as seal prints it: the exact form, one line end allowed.
std::optional<std::string> asSealedText(const std::string& text);

// The text of encrypt and decrypt, refused past kMaxFilterText.
Result<std::string> readFilterText(const std::string& path, std::FILE* in);

// The key from --key, or the first line of --key-file ("-" for in), turned from UTF-8 into
// Windows-1252 as the window's key box turns what is typed; nothing when neither is given. An
// empty key, a character the code page lacks and bytes that are not UTF-8 are refused. A process
// given a key can no longer be dumped or traced.
Result<std::optional<std::string>> readKey(const CliOptions& options, std::FILE* in);

// Refuses an output path that names one of the inputs ("-" for in): the same file is found by
// its device and inode, under any spelling of its path and through links.
Status checkOutputIsNoInput(const std::string& output, const std::vector<std::string>& inputs, std::FILE* in);

} // namespace mirelith::cli
