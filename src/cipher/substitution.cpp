#include "cipher/substitution.h"

#include "cipher/text_case.h"

#include <array>
#include <cstddef>

namespace mirelith {
namespace {

bool isLetter(char c) {
    return c >= 'A' && c <= 'Z';
}

} // namespace

std::string EncryptMessage(std::string_view plaintext, std::string_view alphabet) {
    std::string out = toUpperAscii(plaintext);
    if (alphabet.size() < 26) {
        return out; // not an alphabet from BuildKeyAlphabet; nothing safe to substitute with
    }
    for (char& c : out) {
        if (isLetter(c)) {
            c = alphabet[static_cast<std::size_t>(c - 'A')];
        }
    }
    return out;
}

std::string DecryptMessage(std::string_view ciphertext, std::string_view alphabet) {
    // Position (from 1) of each byte in the alphabet; the alphabet holds no byte twice.
    std::array<std::size_t, 256> position{};
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        auto& slot = position[static_cast<unsigned char>(alphabet[i])];
        if (slot == 0) {
            slot = i + 1;
        }
    }
    std::string out(ciphertext);
    for (char& c : out) {
        if (!isLetter(c)) {
            continue;
        }
        const std::size_t p = position[static_cast<unsigned char>(c)];
        if (p != 0) {
            // Alphabets from keys of more than 191 symbols reach past code 255: keep the low byte.
            c = static_cast<char>(static_cast<unsigned char>((64 + p) & 0xFFu));
        }
    }
    return toLowerAscii(out);
}

} // namespace mirelith
