/*
 * Carries out one parsed command line. runCli answers help and version, checks the options, reads
 * the key and calls the handler that the command table names. hide and reveal run the same runHide
 * and runReveal as a window would, with a CliHost whose plaintext and ciphertext strings stand in
 * for the text boxes; the other handlers read their input, work on it and print. Handlers index
 * operands and may dereference the key without testing them, so they rely on the checks that
 * runCli makes first.
 */
#include "cli/cli_commands.h"
#include "cli/command_exit.h"

#include "bmp/bmp_reader.h"
#include "carrier/carrier_reader.h"
#include "carrier/command_state.h"
#include "carrier/hide_command.h"
#include "carrier/reveal_command.h"
#include "cipher/key_alphabet.h"
#include "cipher/substitution.h"
#include "cipher/text_case.h"
#include "cli/cli_host.h"
#include "cli/cli_inputs.h"
#include "cli/cli_passphrase.h"
#include "cli/command_checks.h"
#include "cli/command_table.h"
#include "cli/command_text.h"
#include "cli/conceal_commands.h"
#include "cli/output_folder.h"
#include "seal/sealing.h"

#include <algorithm>
#include <cstdio>

namespace mirelith::cli {
namespace {

// Every text that does not open says the same, whatever the reason, and prints nothing else.
int unsealFailure(const Streams& io, const Error& error) {
    // Format and Limit errors concern the text itself and are folded into the fixed message; an
    // error of another kind keeps its own.
    const bool textRefused = error.kind == ErrorKind::Format || error.kind == ErrorKind::Limit;
    return failure(io, textRefused ? std::string(seal::kWrongPassphrase) : error.message);
}

// Refused, Failed and Aborted share one exit status, so a script can tell them apart only by what
// was printed.
int exitFor(CommandOutcome outcome) {
    return outcome == CommandOutcome::Completed ? kDone : kFailed;
}

// What refuses a hide without the passphrase: the image, loaded as Hide's host loads it, and the
// folder of the cipher image. Checked before the passphrase is asked and the key derived, with
// the messages Hide would give after them.
Status checkBeforeSealing(const CliOptions& options, const Streams& io) {
    // This host is dropped on return. runHide later works with hideCommand's own host, so nothing
    // loaded here carries over.
    CliHost host(io.out, io.err);
    if (Status image = host.loadPictureBox(PictureBox::Plaintext, options.operands[0]); !image) {
        return image;
    }
    return checkOutputFolder(cipherImageOutput(options));
}

// plain sealed under the passphrase the options give, into sealed.
int sealUnderPassphrase(const CliOptions& options, const seal::SecretBytes& plain, const Streams& io,
                        std::string& sealed) {
    // sealed is assigned only at the end, so a failure leaves it as it was. The status returned
    // for a failure has already been reported, and callers just pass it on.
    Result<seal::SecretBytes> passphrase = readPassphrase(options, io.in, io.err, PassphraseUse::Seal);
    if (!passphrase) {
        return passphraseFailure(io, passphrase.error());
    }
    Result<std::string> text = seal::seal(plain.view(), passphrase.value());
    if (!text) {
        return failure(io, text.message());
    }
    sealed = std::move(text).value();
    return kDone;
}

// Hide's plaintext box and payload. A sealed text, made here or as seal printed it, goes in
// exactly: upper-casing would break it. An empty text stays empty, for Hide to refuse.
int hideTexts(const CliOptions& options, const std::optional<std::string>& key, const Streams& io,
              std::string& plaintext, std::string& payload) {
    // A passphrase decides first: the text is sealed and any key is left out of it. Otherwise a
    // key enciphers, and with neither the text is taken as already sealed or as plain.
    if (usesPassphrase(options)) {
        Result<seal::SecretBytes> plain = readSealText(options.operands[1], io.in);
        if (!plain) {
            return failure(io, plain.message());
        }
        // For an empty text neither the image check nor the passphrase is reached, and plaintext
        // keeps the empty string of the new host.
        if (!plain->empty()) {
            if (Status cheap = checkBeforeSealing(options, io); !cheap) {
                return failure(io, cheap.message());
            }
            if (int status = sealUnderPassphrase(options, plain.value(), io, plaintext); status != kDone) {
                return status;
            }
        }
        payload = plaintext;
        return kDone;
    }
    Result<std::string> text = readHideText(options.operands[1], io.in);
    if (!text) {
        return failure(io, text.message());
    }
    // Only a text without a key is tried as a sealed one; with a key it is enciphered even if it
    // would parse. asSealedText returns it without its line end, and that shorter form is what
    // must go into both strings.
    if (std::optional<std::string> sealed = key ? std::nullopt : asSealedText(text.value())) {
        plaintext = *sealed;
        payload = *sealed;
        return kDone;
    }
    // The plaintext box gets the text as read, and only the payload is changed. With the key "key"
    // the alphabet starts KEYABC, so "abc" is upper-cased to ABC and becomes the payload KEY;
    // without a key the payload is ABC.
    plaintext = text.value();
    payload = key ? EncryptMessage(text.value(), BuildKeyAlphabet(*key)) : toUpperAscii(text.value());
    return kDone;
}

// Unseals text and prints its bytes, or says only that it does not open.
int unsealAndPrint(const CliOptions& options, const std::string& text, const Streams& io) {
    // reveal and unseal both end here. The passphrase is read only once there is a text to open.
    Result<seal::SecretBytes> passphrase = readPassphrase(options, io.in, io.err, PassphraseUse::Open);
    if (!passphrase) {
        return passphraseFailure(io, passphrase.error());
    }
    Result<seal::SecretBytes> plain = seal::unseal(text, passphrase.value());
    if (!plain) {
        return unsealFailure(io, plain.error());
    }
    // The bytes go out exactly as they were sealed, with no line end added.
    io.out.write(plain->view());
    return kDone;
}

// key must hold a value, as it is dereferenced untested. Both directions use the same alphabet,
// but case is lost on the way: with the key "key", "Abc" encrypts to KEY, and KEY decrypts to
// "abc".
int transform(const CliOptions& options, const std::optional<std::string>& key, const Streams& io, bool encrypt) {
    Result<std::string> text = readFilterText(options.operands.empty() ? "-" : options.operands[0], io.in);
    if (!text) {
        return failure(io, text.message());
    }
    const std::string alphabet = BuildKeyAlphabet(*key);
    io.out.write(encrypt ? EncryptMessage(text.value(), alphabet) : DecryptMessage(text.value(), alphabet));
    return kDone;
}

// Enough pixels for the carrier header and the start of a sealed text, whatever the picture's
// height: they run down the first column, or across the first columns of a short picture.
constexpr std::int32_t kSealedPrefixPixels = static_cast<std::int32_t>(
    (8 * (carrier::kHeaderChars + seal::kLimitsPrefixChars) + carrier::kSlotsPerPixel - 1) / carrier::kSlotsPerPixel);

// ", sealed (3 passes over 256 MiB)" for a message that begins like a sealed text; nothing else.
std::string sealNote(const Bitmap& bitmap, std::int32_t length) {
    // The slots are read from the start of the carrier again, so the bit count includes the header
    // and decoding starts after it. A message shorter than the prefix is read only to its own end,
    // so pixels after it are not taken for part of it.
    BitBuffer bits{};
    const int prefixChars = std::min<int>(length, static_cast<int>(seal::kLimitsPrefixChars));
    readCarrierSlots(bitmap, bitmap.width(), bitmap.height(), bits, 8 * (carrier::kHeaderChars + prefixChars));
    const std::string prefix = decodeChars(bits, carrier::kHeaderChars, prefixChars);
    if (!seal::hasSealTag(prefix)) {
        return {};
    }
    // A tag without readable limits still marks the message as sealed, but there is no cost to
    // report.
    const std::optional<seal::Limits> limits = seal::limitsOfPrefix(prefix);
    if (!limits) {
        return ", sealed";
    }
    // The limits come from the picture's own bytes, so they are held against the ceiling before
    // being described as usable. Nothing is unsealed here; a text that asks too much is only
    // reported.
    if (Status fits = seal::checkLimits(*limits, seal::kMostLimits); !fits) {
        return ", sealed, but asking for " + seal::describeLimits(*limits) + " to open, more than the " +
               seal::describeLimits(seal::kMostLimits) + " allowed";
    }
    return ", sealed (" + seal::describeLimits(*limits) + ")";
}

} // namespace

// The first operand must be present even when an output is given, because the argument of value_or
// is worked out in either case.
std::string cipherImageOutput(const CliOptions& options) {
    return options.output.value_or(cipherPathFor(options.operands[0]));
}

// All operands count as inputs, "-" too: checkOutputIsNoInput looks it up through in, so a file
// redirected into standard input is guarded like a named one.
Status checkCipherImageOutput(const CliOptions& options, std::FILE* in) {
    std::vector<std::string> inputs = options.operands;
    for (const std::optional<std::string>& file : {options.keyFile, options.passphraseFile}) {
        if (file) {
            inputs.push_back(*file);
        }
    }
    return checkOutputIsNoInput(cipherImageOutput(options), inputs, in);
}

int hideCommand(const CliOptions& options, const std::optional<std::string>& key, const Streams& io) {
    CliHost host(io.out, io.err);
    CommandState state;
    state.strImagePath = options.operands[0];
    // The plaintext goes into the host, which gives it out through plaintextText, and the payload
    // into state, so both must be filled before runHide. Any other status than kDone stops here,
    // before a cipher image is written.
    if (int status = hideTexts(options, key, io, host.plaintext, state.strPayload); status != kDone) {
        return status;
    }
    return exitFor(runHide(state.strImagePath, state.strPayload, state.intBits, state.commandRunning, host,
                           cipherImageOutput(options)));
}

int revealCommand(const CliOptions& options, const std::optional<std::string>& key, const Streams& io) {
    CliHost host(io.out, io.err);
    CommandState state;
    state.strCipherPath = options.operands[0];
    const CommandOutcome outcome = runReveal(state.strCipherPath, state.intBits, state.commandRunning, host);
    // host.ciphertext is set in the last step of a completed reveal, so it is used only after one.
    // A passphrase comes before a key, and with neither the message is printed as found.
    if (outcome == CommandOutcome::Completed && usesPassphrase(options)) {
        return unsealAndPrint(options, host.ciphertext, io);
    }
    if (outcome == CommandOutcome::Completed) {
        io.out.write(key ? DecryptMessage(host.ciphertext, BuildKeyAlphabet(*key)) : host.ciphertext);
    }
    return exitFor(outcome);
}

int encryptCommand(const CliOptions& options, const std::optional<std::string>& key, const Streams& io) {
    return transform(options, key, io, true);
}

int decryptCommand(const CliOptions& options, const std::optional<std::string>& key, const Streams& io) {
    return transform(options, key, io, false);
}

int sealCommand(const CliOptions& options, const std::optional<std::string>&, const Streams& io) {
    Result<seal::SecretBytes> text = readSealText(options.operands.empty() ? "-" : options.operands[0], io.in);
    if (!text) {
        return failure(io, text.message());
    }
    std::string sealed;
    if (int status = sealUnderPassphrase(options, text.value(), io, sealed); status != kDone) {
        return status;
    }
    // The line end added here is the one that withoutLineEnd takes off when hide or unseal reads
    // the text back.
    io.out.write(sealed + "\n");
    return kDone;
}

int unsealCommand(const CliOptions& options, const std::optional<std::string>&, const Streams& io) {
    // The sealed text is read before the passphrase, so one that is too long is refused without
    // asking for it.
    Result<std::string> text = readSealedText(options.operands.empty() ? "-" : options.operands[0], io.in);
    if (!text) {
        return failure(io, text.message());
    }
    return unsealAndPrint(options, text.value(), io);
}

// Describes a picture without a key or passphrase. The loaded corner has kSealedPrefixPixels on
// each side, a count rounded up so that a last pixel used only in part is included. sealNote must
// keep its reads within that corner.
int infoCommand(const CliOptions& options, const std::optional<std::string>&, const Streams& io) {
    // Beyond the header only the pixels of a carrier header and the start of its message are read,
    // whatever the picture.
    Result<Bitmap> picture =
        loadBmpFile(options.operands[0], {}, LoadMode::Paged, Corner{kSealedPrefixPixels, kSealedPrefixPixels});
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
    if (bitmap.bitsPerPixel() == 24) {
        io.out.write(concealInfoLine(options.operands[0]));
    }
    // No header, a header with an impossible length and a real message are told apart here.
    // sealNote is called only for the last, so the length it uses to size its prefix is in range.
    const std::optional<std::int32_t> length = carrierMessageLength(bitmap);
    if (!length) {
        io.out.print("message: none\n");
    } else if (!messageLengthInRange(*length)) {
        io.out.print("message: header with a length out of range (%d)\n", *length);
    } else {
        io.out.print("message: %d characters%s\n", *length, sealNote(bitmap, *length).c_str());
    }
    return kDone;
}

int runCli(const CliOptions& options, std::FILE* in, Output& out, Output& err) {
    const Streams io{in, out, err};
    // Help and version are answered before any check, so they succeed even beside a wrong command.
    if (options.help) {
        out.write(helpText());
        out.write("\n");
        out.write(usageText());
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
    // The row is dereferenced untested, so checkCommand must have passed first. A command's own
    // check is optional.
    const CommandRow& command = *findCommand(options.command);
    if (command.check) {
        if (Status own = command.check(options, in); !own) {
            return usageError(io, own.message());
        }
    }
    // The key is read after the usage checks, so a wrong command line ends as a usage error and
    // not as a failure to read the key.
    Result<std::optional<std::string>> key = readKey(options, in);
    if (!key) {
        return failure(io, key.message());
    }
    return command.run(options, key.value(), io);
}

} // namespace mirelith::cli
