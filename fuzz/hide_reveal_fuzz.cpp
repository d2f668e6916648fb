// A small 24-bit picture and a message from the input: Hide refuses exactly by its rules or
// writes a cipher image that differs from the picture only in the stream's low bits, and Reveal
// gives the hidden text back.
#include "bmp/bmp_reader.h"
#include "bmp_builder.h"
#include "carrier/carrier_format.h"
#include "carrier/command_state.h"
#include "carrier/hide_command.h"
#include "carrier/reveal_command.h"
#include "carrier_oracle.h"
#include "cipher/key_alphabet.h"
#include "cipher/substitution.h"
#include "cipher/text_case.h"
#include "fuzz_check.h"
#include "memory_host.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace mirelith;

// Input: width, height, flags, then (with a key) its length and bytes, then the message.
struct HideCase {
    std::int32_t width = 1;
    std::int32_t height = 1;
    bool withKey = false;
    bool topDown = false;
    bool ownOutputPath = false;
    bool trailer = false;
    std::uint32_t seed = 0;
    std::string key;
    std::string message;
};

HideCase readCase(const std::uint8_t* data, std::size_t size) {
    HideCase c;
    std::size_t at = 0;
    auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    c.width = 1 + next() % 64;
    c.height = 1 + next() % 64;
    const std::uint8_t flags = next();
    c.withKey = (flags & 1) != 0;
    c.topDown = (flags & 2) != 0;
    c.ownOutputPath = (flags & 4) != 0;
    c.trailer = (flags & 8) != 0;
    c.seed = flags >> 4;
    if (c.withKey) {
        const std::size_t wanted = next() % 32;
        const std::size_t length = std::min(wanted, size - std::min(at, size));
        c.key.assign(reinterpret_cast<const char*>(data + at), length);
        at += length;
    }
    if (at < size) {
        c.message.assign(reinterpret_cast<const char*>(data + at), std::min<std::size_t>(size - at, 1000));
    }
    return c;
}

std::vector<std::uint8_t> pictureFile(const HideCase& c) {
    std::vector<ColorRef> colours(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
    std::uint32_t state = c.seed * 2654435761u + 1u;
    for (ColorRef& colour : colours) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        colour = state & 0xFFFFFFu;
    }
    std::vector<std::uint8_t> file = testing::makeBmp24(
        c.width, c.height,
        [&](std::int32_t x, std::int32_t y) {
            return colours[static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width) +
                           static_cast<std::size_t>(x)];
        },
        c.topDown);
    if (c.trailer) {
        file.insert(file.end(), {'e', 'n', 'd'});
    }
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HideCase c = readCase(data, size);
    const std::vector<std::uint8_t> original = pictureFile(c);
    const std::string payload =
        c.withKey ? EncryptMessage(c.message, BuildKeyAlphabet(c.key)) : toUpperAscii(c.message);
    FUZZ_CHECK(payload.size() == c.message.size());

    fuzz::MemoryHost window;
    window.files["sea.bmp"] = original;
    window.plaintext = c.message;
    CommandState state;
    state.strImagePath = "sea.bmp";
    state.strPayload = payload;
    const std::string cipherPath = c.ownOutputPath ? "out.bmp" : "seab.bmp";
    const CommandOutcome hidden = runHide(state.strImagePath, state.strPayload, state.intBits, state.commandRunning,
                                          window, c.ownOutputPath ? cipherPath : std::string());
    FUZZ_CHECK(window.contextsBalanced());
    FUZZ_CHECK(!state.commandRunning);
    FUZZ_CHECK(window.files.at("sea.bmp") == original);

    const std::int64_t n = static_cast<std::int64_t>(c.message.size());
    const std::int64_t streamBits = 8 * (n + 7);
    const std::int64_t slots = 3 * std::int64_t{c.width} * c.height;
    const char* refusal = nullptr;
    if (n == 0) {
        refusal = "HIDE: Plaintext File Not Selected";
    } else if (streamBits > 8000) {
        refusal = "HIDE: TEXT FILE TO LARGE";
    } else if (slots < streamBits) {
        refusal = "Hide Error: BITMAP TO SMALL FOR PLAINTEXT";
    }
    if (refusal != nullptr) {
        FUZZ_CHECK(hidden == CommandOutcome::Refused);
        FUZZ_CHECK(window.messages == std::vector<std::string>{refusal});
        FUZZ_CHECK(window.files.size() == 1);
        return 0;
    }
    FUZZ_CHECK(hidden == CommandOutcome::Completed);
    FUZZ_CHECK(window.messages == std::vector<std::string>{"HIDE: HIDE COMPLETE - " + cipherPath});
    FUZZ_CHECK(window.files.size() == 2);
    const std::vector<std::uint8_t>& saved = window.files.at(cipherPath);
    FUZZ_CHECK(saved.size() == original.size());
    FUZZ_CHECK(window.picture(PictureBox::Cipher).encode() == saved);

    // Every channel of the stream carries its bit; every other channel is as it was.
    const Result<Bitmap> before = decodeBmp(original, "before");
    const Result<Bitmap> after = decodeBmp(saved, "after");
    FUZZ_CHECK(before.isOk() && after.isOk());
    FUZZ_CHECK(after->info() == before->info());
    const std::string stream = carrierHeader(static_cast<int>(n)) + payload;
    for (std::size_t k = 0; k < static_cast<std::size_t>(slots); ++k) {
        const fuzz::SlotPlace at = fuzz::slotPlace(k, c.height);
        const unsigned was = fuzz::channelValue(before->pixel(at.x, at.y), at.channel);
        const unsigned now = fuzz::channelValue(after->pixel(at.x, at.y), at.channel);
        if (k < static_cast<std::size_t>(streamBits)) {
            const unsigned bit = (static_cast<unsigned char>(stream[k / 8]) >> (k % 8)) & 1u;
            FUZZ_CHECK(now == ((was & 254u) | bit));
        } else {
            FUZZ_CHECK(now == was);
        }
    }

    fuzz::MemoryHost reader;
    reader.files["cipher.bmp"] = saved;
    CommandState revealState;
    revealState.strCipherPath = "cipher.bmp";
    FUZZ_CHECK(runReveal(revealState.strCipherPath, revealState.intBits, revealState.commandRunning, reader) ==
               CommandOutcome::Completed);
    FUZZ_CHECK(reader.contextsBalanced());
    FUZZ_CHECK(reader.ciphertext == payload);
    return 0;
}
