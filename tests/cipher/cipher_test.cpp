/*
 * Checks a substitution cipher whose alphabet is built from a key: BuildKeyAlphabet makes the
 * alphabet, and EncryptMessage and DecryptMessage both take that same string. Encrypting folds
 * letters to upper case and replaces the nth letter with the nth character of the alphabet;
 * decrypting looks up the position of an upper-case letter and gives lower case. Keys with
 * non-letters push letters to later positions, and several tests pin down what that does to the
 * round trip.
 */
#include "cipher/key_alphabet.h"
#include "cipher/substitution.h"
#include "cipher/text_case.h"

#include <gtest/gtest.h>

#include <set>

namespace mirelith {
namespace {

struct AlphabetCase {
    const char* key;
    std::string alphabet;
};

TEST(BuildKeyAlphabet, TakesKeyCharactersOnceThenTheMissingLetters) {
    // Letters are folded to upper case before duplicates are dropped, so BALLOON gives BALON and
    // then the unused letters in order. Other characters keep their place. The last alphabet is
    // split into two literals because \xe9 would otherwise take the following B, D and E as hex
    // digits.
    const AlphabetCase cases[] = {
        {"", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"ZEBRA", "ZEBRACDFGHIJKLMNOPQSTUVWXY"},
        {"zebra", "ZEBRACDFGHIJKLMNOPQSTUVWXY"},
        {"ZeBrA", "ZEBRACDFGHIJKLMNOPQSTUVWXY"},
        {"BALLOON", "BALONCDEFGHIJKMPQRSTUVWXYZ"},
        {"A B-1", "A B-1CDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"caf\xe9", "CAF\xe9"
                    "BDEGHIJKLMNOPQRSTUVWXYZ"},
    };
    for (const AlphabetCase& c : cases) {
        EXPECT_EQ(BuildKeyAlphabet(c.key), c.alphabet) << '"' << c.key << '"';
        // An alphabet already holds each letter once in upper case, so using it as a key must
        // change nothing.
        EXPECT_EQ(BuildKeyAlphabet(BuildKeyAlphabet(c.key)), c.alphabet) << "rebuilt from its own alphabet";
    }
}

TEST(BuildKeyAlphabet, EveryByteAtMostOnceAndEveryLetterOnce) {
    std::string key;
    for (int i = 255; i >= 0; --i) {
        key.push_back(static_cast<char>(i));
        key.push_back(static_cast<char>(i));
    }
    const std::string alphabet = BuildKeyAlphabet(key);
    const std::set<char> members(alphabet.begin(), alphabet.end());
    EXPECT_EQ(members.size(), alphabet.size());
    EXPECT_EQ(alphabet.size(), 256u - 26u); // a-z fold into A-Z
}

struct CipherCase {
    const char* name;
    const char* key;
    std::string plaintext;
    std::string ciphertext;
    std::string decrypted; // Decrypt of ciphertext
};

TEST(Substitution, EncryptAndDecryptTable) {
    // With the key ZEBRA, t is letter 19 counted from 0, and position 19 of the alphabet is S.
    // With A 1, Z encrypts to X, since the two extra characters move the later letters up by two.
    const CipherCase cases[] = {
        {"empty-key", "", "Hello, World 42!", "HELLO, WORLD 42!", "hello, world 42!"},
        {"letters-key", "ZEBRA", "attack at dawn", "ZSSZBI ZS RZVL", "attack at dawn"},
        {"line-breaks", "KEY", "ab\r\ncd", "KE\r\nYA", "ab\r\ncd"},
        {"high-codes", "KEY", "\xe9t\xe9", "\xe9S\xe9", "\xe9t\xe9"},
        // ' ' and '1' take positions 2 and 3, so B and C encrypt to them and come back as themselves.
        {"non-letters-key", "A 1", "ABCDZ", "A 1BX", "a 1dz"},
        {"empty", "KEY", "", "", ""},
    };
    for (const CipherCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string alphabet = BuildKeyAlphabet(c.key);
        EXPECT_EQ(EncryptMessage(c.plaintext, alphabet), c.ciphertext);
        EXPECT_EQ(DecryptMessage(c.ciphertext, alphabet), c.decrypted);
    }
}

TEST(Substitution, LettersPushedPastPosition26DecryptAboveZ) {
    const std::string alphabet = BuildKeyAlphabet("A 1"); // A, ' ', '1', B, C, ..., Z at 28
    EXPECT_EQ(alphabet.size(), 28u);
    // Y is at position 26 counted from 0, and 'A' + 26 is 91, the code of [. Z gives 92, the
    // backslash. Neither is a letter, so lower-casing leaves them alone.
    EXPECT_EQ(DecryptMessage("YZ", alphabet), "[\\");
    EXPECT_EQ(DecryptMessage("yz", alphabet), "yz") << "lower-case letters are not deciphered";
}

TEST(Substitution, KeyOfNonLettersOnly) {
    const std::string key = "!\"#$%&'()*+,-./0123456789:;";
    // The 26 characters from ! to : fill the places of all 26 letters, so no letter can appear in
    // the ciphertext. Decrypting looks up letters alone and therefore returns it unchanged.
    const std::string alphabet = BuildKeyAlphabet(key.substr(0, 26));
    const std::string ciphertext = EncryptMessage("The Quick Brown Fox", alphabet);
    EXPECT_EQ(ciphertext.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), std::string::npos);
    EXPECT_EQ(DecryptMessage(ciphertext, alphabet), ciphertext);
}

TEST(Substitution, LongTextsAreHandledInFull) {
    const std::string alphabet = BuildKeyAlphabet("MIRELITH");
    for (std::size_t length : {std::size_t{32766}, std::size_t{100000}}) {
        std::string plaintext;
        for (std::size_t i = 0; i < length; ++i) {
            plaintext.push_back(static_cast<char>('a' + i % 26));
        }
        const std::string ciphertext = EncryptMessage(plaintext, alphabet);
        ASSERT_EQ(ciphertext.size(), length);
        EXPECT_EQ(DecryptMessage(ciphertext, alphabet), plaintext);
    }
}

TEST(Substitution, EveryLetterKeyRoundTripsEveryByte) {
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<char>(i));
    }
    for (const char* key : {"", "QWERTY", "zyxwvutsrqponmlkjihgfedcba", "mississippi"}) {
        const std::string alphabet = BuildKeyAlphabet(key);
        // A key of letters alone gives a reordering of A to Z, so only the case is lost.
        EXPECT_EQ(DecryptMessage(EncryptMessage(all, alphabet), alphabet), toLowerAscii(toUpperAscii(all))) << key;
    }
}

TEST(Substitution, LongKeysNeverGiveCodesPastOneByte) {
    std::string key;
    for (int i = 0; i < 256; ++i) {
        if (i < 'A' || i > 'Z') {
            key.push_back(static_cast<char>(i));
        }
    }
    // The lower-case letters in the key fold to A to Z and land at positions 71 to 96, after 65 +
    // 6 other bytes. Added to 'A' that makes 136 to 161, which still fits one byte.
    const std::string alphabet = BuildKeyAlphabet(key);
    ASSERT_GT(alphabet.size(), 200u);
    const std::string decrypted = DecryptMessage("ABCXYZ", alphabet);
    EXPECT_EQ(decrypted.size(), 6u);
}

} // namespace
} // namespace mirelith
