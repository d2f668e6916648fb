// Writes fuzz/seeds/unseal/: sealed texts at the least limits with their passphrases, and texts
// one step from them that must be refused. Not part of any build; run it once when the form changes:
//   cmake --build build --target unseal_seeds && build/fuzz/unseal_seeds fuzz/seeds/unseal
#include "seal/sealed_format.h"
#include "seal/sealing.h"
#include "seal/secret_bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <string_view>

namespace {

using namespace mirelith;
using namespace mirelith::seal;

// Fixed salt and nonce, so running this again writes the same files.
std::string sealFixed(std::string_view plain, std::string_view passphrase, Limits limits, std::uint8_t start) {
    std::array<std::uint8_t, kSaltBytes> salt{};
    std::array<std::uint8_t, kNonceBytes> nonce{};
    std::iota(salt.begin(), salt.end(), start);
    std::iota(nonce.begin(), nonce.end(), static_cast<std::uint8_t>(start + 0x40));
    Result<std::string> text = detail::sealWith(plain, SecretBytes::copyOf(passphrase).value(), limits, salt, nonce);
    if (!text) {
        std::fprintf(stderr, "unseal_seeds: %s\n", text.message().c_str());
        std::exit(1);
    }
    return text.value();
}

// The fuzz target's input: the passphrase's length, the passphrase, the text.
void write(const std::filesystem::path& folder, const char* name, std::string_view passphrase, std::string_view text) {
    std::ofstream out(folder / name, std::ios::binary);
    out.put(static_cast<char>(passphrase.size()));
    out.write(passphrase.data(), static_cast<std::streamsize>(passphrase.size()));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: unseal_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    std::string longest(kMaxPlainBytes, '\0');
    for (std::size_t i = 0; i < longest.size(); ++i) {
        longest[i] = static_cast<char>((i * 7 + 3) % 256);
    }
    const std::string empty = sealFixed("", "pw", kLeastLimits, 0);
    const std::string highBytes =
        sealFixed(std::string("\x00\x80\xff", 3), std::string("k\x00\xff", 3), kLeastLimits, 1);
    const std::string words = sealFixed("Meet at six.", "hello", kLeastLimits, 2);
    write(folder, "empty_message", "pw", empty);
    write(folder, "bytes_00_80_ff", std::string("k\x00\xff", 3), highBytes);
    write(folder, "words", "hello", words);
    write(folder, "683_bytes", "abc", sealFixed(longest, "abc", kLeastLimits, 3));

    // Opens at its own cost, but that is over the target's ceiling.
    write(folder, "over_ceiling", "pw", sealFixed("x", "pw", Limits{1, 4}, 4));
    // Parts that parse but ask for less than Argon2id takes.
    SealedParts parts = parseSealed(words).value();
    parts.limits = Limits{0, 3};
    write(folder, "no_passes", "hello", formatSealed(parts));
    write(folder, "wrong_passphrase", "Hello", words);
    write(folder, "empty_passphrase", "", words);
    std::string changed = words;
    changed[changed.size() / 2] = changed[changed.size() / 2] == 'A' ? 'B' : 'A';
    write(folder, "one_character_changed", "hello", changed);
    // A byte short of the least, on a whole base64 group so only the length is wrong.
    write(folder, "cut_short", "pw", empty.substr(0, kSealTag.size() + base64Chars(kOverheadBytes - 1)));
    write(folder, "padded", "hello", words + "=");
    // 70 bytes end in a character with 4 bits no byte uses; they must be zero, so the next letter sets one.
    std::string strayBits = words;
    strayBits.back() = static_cast<char>(strayBits.back() + 1);
    write(folder, "stray_bits", "hello", strayBits);
    write(folder, "upper_tag", "hello", "MLS1:" + words.substr(kSealTag.size()));
    return 0;
}
