/*
 * Conceals an input's bytes in a picture under a passphrase, gets them back out, and tells how
 * much a picture has room for. Both commands ask concealRoom() about the picture before they ask
 * for the passphrase, so an unsuitable picture is turned down first. Each step hands back a Result
 * or Status, and the first that fails ends the command with the value of failure() or
 * passphraseFailure().
 */
#include "cli/conceal_commands.h"

#include "base/posix_io.h"
#include "cli/cli_inputs.h"
#include "cli/cli_passphrase.h"
#include "cli/command_exit.h"
#include "cli/no_dumps.h"
#include "cli/output_folder.h"
#include "conceal/concealing.h"

#include <span>

namespace mirelith::cli {
namespace {

// The bytes to conceal, in locked memory: at most the picture's capacity, or refused.
Result<seal::SecretBytes> readConcealBytes(const std::string& path, std::FILE* in, std::uint64_t capacity) {
    refuseDumpsAndTracing();
    // One byte more than may be concealed, so that too long an input shows without reading it all:
    // with a capacity of 100 the buffer takes 101 bytes, a count of 101 is refused below, and
    // exactly 100 passes.
    Result<seal::SecretBytes> bytes = seal::SecretBytes::allocate(static_cast<std::size_t>(capacity) + 1);
    if (!bytes) {
        return bytes.error();
    }
    Result<std::size_t> got = readInput(path, in, [&](int fd) {
        return readFull(fd, {bytes->data(), bytes->capacity()});
    });
    if (!got) {
        return got.error();
    }
    if (got.value() > capacity) {
        return pathError(sourceName(path),
                         "longer than the " + std::to_string(capacity) + " bytes this picture conceals",
                         ErrorKind::Limit);
    }
    // Cuts off the spare byte and whatever was not filled, so only the input itself is concealed.
    // An empty input passes here with length 0.
    bytes->resize(got.value());
    return bytes;
}

} // namespace

int concealCommand(const CliOptions& options, const std::optional<std::string>&, const Streams& io) {
    const std::string& image = options.operands[0];
    // Everything that can refuse without the passphrase comes first: the derivation costs half
    // a second and 256 MiB.
    Result<conceal::ConcealRoom> room = conceal::concealRoom(image);
    if (!room) {
        return failure(io, room.message());
    }
    // Without this an empty input would get past the length check, since 0 is not more than 0.
    if (room->capacityBytes == 0) {
        return failure(io, image + ": too small a picture to conceal anything in");
    }
    Result<seal::SecretBytes> bytes = readConcealBytes(options.operands[1], io.in, room->capacityBytes);
    if (!bytes) {
        return failure(io, bytes.message());
    }
    const std::string output = cipherImageOutput(options);
    if (Status folder = checkOutputFolder(output); !folder) {
        return failure(io, folder.message());
    }
    if (room->flat()) {
        io.err.print("mirelith-cli: warning: %s: %s\n", image.c_str(), conceal::flatWarning(room.value()).c_str());
    }
    Result<seal::SecretBytes> passphrase = readPassphrase(options, io.in, io.err, PassphraseUse::Seal);
    if (!passphrase) {
        return passphraseFailure(io, passphrase.error());
    }
    if (Status done = conceal::concealFile(image, bytes->bytes(), passphrase.value(), output); !done) {
        return failure(io, done.message());
    }
    io.out.print("CONCEAL COMPLETE - %s\n", output.c_str());
    return kDone;
}

int uncoverCommand(const CliOptions& options, const std::optional<std::string>&, const Streams& io) {
    const std::string& image = options.operands[0];
    // A picture that cannot be read, or that no concealed message fits, is said before asking.
    Result<conceal::ConcealRoom> room = conceal::concealRoom(image);
    if (!room) {
        return failure(io, room.message());
    }
    Result<seal::SecretBytes> passphrase = readPassphrase(options, io.in, io.err, PassphraseUse::Open);
    if (!passphrase) {
        return passphraseFailure(io, passphrase.error());
    }
    Result<seal::SecretBytes> bytes = conceal::uncoverFile(image, passphrase.value());
    if (!bytes) {
        // The Format kind gets one fixed text in place of its own message; the other kinds keep
        // theirs.
        return failure(io, bytes.kind() == ErrorKind::Format ? std::string(conceal::kNothingOpens) : bytes.message());
    }
    io.out.write(bytes->view());
    return kDone;
}

std::string concealInfoLine(const std::string& path) {
    Result<conceal::ConcealRoom> room = conceal::concealRoom(path);
    // The reason is dropped, so info prints this same line for whatever error concealRoom() gives.
    if (!room) {
        return "conceal: conceals up to 0 bytes (only uncompressed 24-bit images)\n";
    }
    std::string line = "conceal: conceals up to " + std::to_string(room->capacityBytes) +
                       (room->capacityBytes == 1 ? " byte" : " bytes");
    if (room->flat()) {
        line += "; warning: " + conceal::flatWarning(room.value());
    }
    return line + "\n";
}

} // namespace mirelith::cli
