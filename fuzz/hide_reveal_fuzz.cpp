// A small 24-bit picture and a message from the input: Hide refuses exactly by its rules or
// writes a cipher image that differs from the picture only in the stream's low bits, and Reveal
// gives the hidden text back.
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

std::size_t strideOf(std::int32_t width) {
    return (3 * static_cast<std::size_t>(width) + 3) / 4 * 4;
}

// Rows of noise from the seed, their padding too: Hide must leave every byte it does not carry a
// bit in as it was.
std::vector<std::uint8_t> pictureFile(const HideCase& c) {
    testing::BmpFields f;
    f.width = c.width;
    f.height = c.topDown ? -c.height : c.height;
    f.pixels.resize(strideOf(c.width) * static_cast<std::size_t>(c.height));
    std::uint32_t state = c.seed * 2654435761u + 1u;
    for (std::uint8_t& byte : f.pixels) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    std::vector<std::uint8_t> file = testing::buildBmp(f);
    if (c.trailer) {
        file.insert(file.end(), {'e', 'n', 'd'});
    }
    return file;
}

// The picture with the stream in the low bits of its first slots, worked out on the file's bytes:
// rows from the pixel data offset, bottom row first unless top-down, blue, green, red.
std::vector<std::uint8_t> expectedCipher(const HideCase& c, std::vector<std::uint8_t> file, const std::string& stream) {
    const std::size_t pixelOffset = file[10] | (file[11] << 8) | (file[12] << 16) | (std::size_t{file[13]} << 24);
    for (std::size_t k = 0; k < 8 * stream.size(); ++k) {
        const fuzz::SlotPlace at = fuzz::slotPlace(k, c.height);
        const std::int32_t row = c.topDown ? at.y : c.height - 1 - at.y;
        std::uint8_t& byte = file[pixelOffset + static_cast<std::size_t>(row) * strideOf(c.width) +
                                  3 * static_cast<std::size_t>(at.x) + static_cast<std::size_t>(2 - at.channel)];
        const unsigned bit = (static_cast<unsigned char>(stream[k / 8]) >> (k % 8)) & 1u;
        byte = static_cast<std::uint8_t>((byte & 254u) | bit);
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

    fuzz::MemoryHost host;
    host.files["sea.bmp"] = original;
    host.plaintext = c.message;
    CommandState state;
    state.strImagePath = "sea.bmp";
    state.strPayload = payload;
    const std::string cipherPath = c.ownOutputPath ? "out.bmp" : "seab.bmp";
    const CommandOutcome hidden = runHide(state.strImagePath, state.strPayload, state.intBits, state.commandRunning,
                                          host, c.ownOutputPath ? cipherPath : std::string());
    FUZZ_CHECK(host.contextsBalanced());
    FUZZ_CHECK(!state.commandRunning);
    FUZZ_CHECK(host.files.at("sea.bmp") == original);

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
        FUZZ_CHECK(host.messages == std::vector<std::string>{refusal});
        FUZZ_CHECK(host.files.size() == 1);
        return 0;
    }
    FUZZ_CHECK(hidden == CommandOutcome::Completed);
    FUZZ_CHECK(host.messages == std::vector<std::string>{"HIDE: HIDE COMPLETE - " + cipherPath});
    FUZZ_CHECK(host.files.size() == 2);
    const std::vector<std::uint8_t>& saved = host.files.at(cipherPath);
    FUZZ_CHECK(saved.size() == original.size());
    FUZZ_CHECK(host.picture(PictureBox::Cipher).encode() == saved);

    // Every channel of the stream carries its bit; every other byte is as it was.
    FUZZ_CHECK(saved == expectedCipher(c, original, carrierHeader(static_cast<int>(n)) + payload));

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
