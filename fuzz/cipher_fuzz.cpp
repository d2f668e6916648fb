// Any key and text: the key alphabet holds no byte twice and every letter once, building it again
// changes nothing, substitution keeps the length and touches letters only, and a key of letters
// deciphers what it enciphered.
#include "cipher/key_alphabet.h"
#include "cipher/substitution.h"
#include "cipher/text_case.h"
#include "fuzz_check.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace mirelith;

bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

bool isLetter(char c) {
    return isUpper(c) || (c >= 'a' && c <= 'z');
}

void checkAlphabet(const std::string& key, const std::string& alphabet) {
    std::array<int, 256> seen{};
    for (char c : alphabet) {
        FUZZ_CHECK(++seen[static_cast<unsigned char>(c)] == 1);
        FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
        FUZZ_CHECK(seen[static_cast<unsigned char>(c)] == 1);
    }
    for (char c : toUpperAscii(key)) {
        FUZZ_CHECK(seen[static_cast<unsigned char>(c)] == 1);
    }
    FUZZ_CHECK(BuildKeyAlphabet(alphabet) == alphabet);
}

void checkSubstitution(const std::string& text, const std::string& alphabet) {
    const std::string upper = toUpperAscii(text);
    const std::string enciphered = EncryptMessage(text, alphabet);
    const std::string deciphered = DecryptMessage(enciphered, alphabet);
    FUZZ_CHECK(enciphered.size() == text.size() && deciphered.size() == text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isUpper(upper[i])) {
            FUZZ_CHECK(enciphered[i] == upper[i]);
        }
        FUZZ_CHECK(!isUpper(deciphered[i]));
    }
}

} // namespace

// Input: the key's length, the key, then the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t keyLength = std::min<std::size_t>(data[0], size - 1);
    const std::string key(reinterpret_cast<const char*>(data + 1), keyLength);
    const std::string text(reinterpret_cast<const char*>(data + 1 + keyLength), size - 1 - keyLength);

    const std::string alphabet = BuildKeyAlphabet(key);
    checkAlphabet(key, alphabet);
    checkSubstitution(text, alphabet);
    // Texts used as alphabets, repeats and all, must not upset either direction.
    FUZZ_CHECK(EncryptMessage(text, key).size() == text.size());
    FUZZ_CHECK(DecryptMessage(text, key).size() == text.size());

    std::string letters;
    std::copy_if(key.begin(), key.end(), std::back_inserter(letters), isLetter);
    const std::string letterAlphabet = BuildKeyAlphabet(letters);
    FUZZ_CHECK(letterAlphabet.size() == 26);
    FUZZ_CHECK(DecryptMessage(EncryptMessage(text, letterAlphabet), letterAlphabet) ==
               toLowerAscii(toUpperAscii(text)));
    return 0;
}
