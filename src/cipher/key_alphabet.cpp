/*
 * One filter that drops repeats takes the key first, then A to Z.
 */
#include "cipher/key_alphabet.h"

#include "cipher/text_case.h"

#include <array>

namespace mirelith {

std::string BuildKeyAlphabet(std::string_view key) {
    std::string alphabet;
    std::array<bool, 256> seen{};
    auto append = [&](char c) {
        const auto code = static_cast<unsigned char>(c);
        if (!seen[code]) {
            seen[code] = true;
            alphabet.push_back(c);
        }
    };
    // The key "Hello" gives HELO, then A, B, C, D, F and so on.
    for (char c : toUpperAscii(key)) {
        append(c);
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
        append(c);
    }
    return alphabet;
}

} // namespace mirelith
