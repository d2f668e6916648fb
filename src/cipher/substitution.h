#pragma once

#include <string>
#include <string_view>

namespace mirelith {

// Upper-cases plaintext, then puts the alphabet's member at position code - 64 in place of
// each letter A-Z. Other characters pass unchanged. alphabet comes from BuildKeyAlphabet.
std::string EncryptMessage(std::string_view plaintext, std::string_view alphabet);

// Puts the character of code 64 + p in place of each letter A-Z found at position p of the
// alphabet, then lower-cases the whole result. Other characters pass unchanged.
std::string DecryptMessage(std::string_view ciphertext, std::string_view alphabet);

} // namespace mirelith
