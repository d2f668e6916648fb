/*
 * Checks that sealing turns bytes and a passphrase into printable text that opens back to the same
 * bytes, and that damaged, mistagged or overpriced text is refused with a set error kind and
 * message. The helpers build a passphrase, a sealed text and a byte pattern; most tests pass their
 * output to unseal, some after altering it. One test pins the format to a fixed answer, since
 * round trips alone would miss a change made to both directions. The cost limits run from the
 * cheapest, so sweeps stay fast, to values refused before derivation.
 */
#include "seal/sealing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

namespace mirelith::seal {
namespace {

// One pass over 8 KiB: the cheapest Argon2id, so thousands of unseals take a second.
constexpr Limits kQuick = kLeastLimits;

SecretBytes secret(std::string_view text) {
    Result<SecretBytes> bytes = SecretBytes::copyOf(text);
    EXPECT_TRUE(bytes) << bytes.message();
    return std::move(bytes).value();
}

// A failed seal is recorded but doesn't stop the test: the caller gets an empty string and its own
// checks fail on that. Tests that expect a refusal therefore call seal directly.
std::string sealed(std::string_view plain, std::string_view passphrase = "passphrase", Limits limits = kQuick) {
    Result<std::string> text = seal(plain, secret(passphrase), limits);
    EXPECT_TRUE(text) << text.message();
    return text ? text.value() : std::string();
}

std::string allByteValues(std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        // 7 shares no factor with 256, so the steps reach all 256 values before repeating: 3, 10,
        // 17, and so on to 255 at i = 36, then 6.
        bytes[i] = static_cast<char>((i * 7 + 3) % 256); // every value within each 256 bytes
    }
    return bytes;
}

TEST(SealingTest, KnownAnswerFromAnIndependentImplementation) {
    // tests/seal/known_answer.py computes this with OpenSSL's Argon2id and ChaCha20-Poly1305.
    constexpr std::string_view kExpected =
        "mls1:AAECAwQFBgcICQoLDA0ODwEFQEFCQ0RFRkdISUpLTE1OT1BRUlNUVVZXimZrlxdzqRaU0nH9F4iRqgMGPXzXFugxLPuLVxlwI9BU8UUq"
        "phWzXEFnn5TTtVTUQHA";
    // The length is given because the text holds a zero byte; without it the string would end
    // after the line break, at 30 bytes instead of 34.
    const std::string plain("Meet at the old mill at six.\r\n\x00\x7f\x80\xff", 34);
    std::array<std::uint8_t, kSaltBytes> salt{};
    std::iota(salt.begin(), salt.end(), std::uint8_t{0});
    std::array<std::uint8_t, kNonceBytes> nonce{};
    std::iota(nonce.begin(), nonce.end(), std::uint8_t{0x40});
    const SecretBytes passphrase = secret("correct horse battery staple");

    // Salt and nonce are passed in here, where seal gives fresh ones on each call; only with both
    // fixed can the text be compared with a constant.
    Result<std::string> text = detail::sealWith(plain, passphrase, Limits{1, 5}, salt, nonce);
    ASSERT_TRUE(text) << text.message();
    EXPECT_EQ(text.value(), kExpected);
    Result<SecretBytes> opened = unseal(kExpected, passphrase);
    ASSERT_TRUE(opened) << opened.message();
    EXPECT_EQ(opened->view(), plain);
}

TEST(SealingTest, EveryByteValueAndEveryLengthUpToTheMostRoundTrip) {
    for (std::size_t length = 0; length <= kMaxPlainBytes; ++length) {
        const std::string plain = allByteValues(length);
        const std::string text = sealed(plain);
        ASSERT_EQ(text.size(), sealedChars(length)) << length;
        // Where char is signed, bytes from 0x80 up are negative and fail the first comparison;
        // where it is unsigned, they fail the second.
        ASSERT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7f; })) << text;
        Result<SecretBytes> opened = unseal(text, secret("passphrase"));
        ASSERT_TRUE(opened) << length << ": " << opened.message();
        ASSERT_EQ(opened->view(), plain) << length;
    }
}

TEST(SealingTest, TheLongestTextFillsTheCarrierExactly) {
    EXPECT_EQ(sealed(allByteValues(kMaxPlainBytes)).size(), kMaxSealedChars);
    Result<std::string> tooLong = seal(allByteValues(kMaxPlainBytes + 1), secret("passphrase"), kQuick);
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.kind(), ErrorKind::Limit);
    EXPECT_EQ(tooLong.message(), "longer than 683 bytes, the most a sealed message holds");
}

TEST(SealingTest, AWrongPassphraseDoesNotOpen) {
    const std::string text = sealed("the plan", "passphrase");
    // Near misses in case, length and trailing whitespace: a passphrase that was trimmed or
    // case-folded before derivation would open one of these.
    for (std::string_view wrong : {"Passphrase", "passphrase ", "passphras", "passphrase\n", "x"}) {
        Result<SecretBytes> opened = unseal(text, secret(wrong));
        ASSERT_FALSE(opened) << wrong;
        EXPECT_EQ(opened.message(), kWrongPassphrase) << wrong;
        EXPECT_EQ(opened.kind(), ErrorKind::Format);
    }
}

TEST(SealingTest, AnEmptyPassphraseIsRefused) {
    EXPECT_EQ(seal("x", secret(""), kQuick).message(), "the passphrase is empty");
    EXPECT_EQ(unseal(sealed("x"), secret("")).message(), "the passphrase is empty");
}

TEST(SealingTest, EverySingleCharacterChangeIsRefused) {
    // The longest text leaves no slack at its end: 683 bytes plus 58 of overhead make 741, exactly
    // 247 base64 groups, so even the last character has no unused bits in which a change could go
    // unnoticed.
    const std::string text = sealed(allByteValues(kMaxPlainBytes));
    const SecretBytes passphrase = secret("passphrase");
    std::string replacements;
    for (int c = 1; c < 0x7f; ++c) {
        replacements.push_back(static_cast<char>(c));
    }
    // The explicit 3 keeps the leading zero byte. With 1 to 126 this gives 129 replacements, 128
    // of which differ from the character in place.
    replacements += std::string("\0\x80\xff", 3);
    for (std::size_t at = 0; at < text.size(); ++at) {
        for (char c : replacements) {
            if (c == text[at]) {
                continue;
            }
            std::string changed = text;
            changed[at] = c;
            // The ceiling keeps a change that raises the limits from costing a real derivation.
            Result<SecretBytes> opened = unseal(changed, passphrase, kQuick);
            ASSERT_FALSE(opened) << "position " << at << " as " << int(c);
            // Limit arises when the change lifts the stored cost above the ceiling; other damage
            // is reported as Format.
            ASSERT_TRUE(opened.kind() == ErrorKind::Format || opened.kind() == ErrorKind::Limit) << opened.message();
        }
        std::string dropped = text;
        dropped.erase(at, 1);
        ASSERT_FALSE(unseal(dropped, passphrase, kQuick)) << "without position " << at;
    }
    // One extra character leaves a base64 group of one, which is too few bits for a byte.
    ASSERT_FALSE(unseal(text + "A", passphrase, kQuick));
}

TEST(SealingTest, TwoSealsOfOneTextDiffer) {
    std::set<std::string> texts;
    for (int i = 0; i < 8; ++i) {
        const std::string text = sealed("same words");
        EXPECT_EQ(unseal(text, secret("passphrase"))->view(), "same words");
        // A set drops duplicates, so its size counts the distinct texts. The tag is the same in
        // all of them and is put back before parsing.
        texts.insert(text.substr(kSealTag.size()));
    }
    EXPECT_EQ(texts.size(), 8u);
    // Salt and nonce both change, not only one of them.
    std::set<std::string> salts, nonces;
    for (const std::string& text : texts) {
        SealedParts parts = parseSealed(std::string(kSealTag) + text).value();
        salts.emplace(parts.salt.begin(), parts.salt.end());
        nonces.emplace(parts.nonce.begin(), parts.nonce.end());
    }
    EXPECT_EQ(salts.size(), 8u);
    EXPECT_EQ(nonces.size(), 8u);
}

TEST(SealingTest, LimitsOutsideTheBoundsAreRefusedWithTheirCost) {
    struct Case {
        Limits limits;
        ErrorKind kind;
        const char* message;
    };
    // Limits are passes, then memory as a power of two in KiB: 18 means 2^18 KiB, or 256 MiB. The
    // first four cases each break one bound, the last breaks both upper ones.
    const Case cases[] = {
        {{0, 10},
         ErrorKind::Format,
         "not a sealed message: its key derivation limits (0 passes over 1 MiB) are under Argon2id's least"},
        {{1, 2},
         ErrorKind::Format,
         "not a sealed message: its key derivation limits (1 pass over 4 KiB) are under Argon2id's least"},
        {{11, 18},
         ErrorKind::Limit,
         "the sealed message asks for 11 passes over 256 MiB to open, more than the 10 passes over 1 GiB allowed"},
        {{3, 21},
         ErrorKind::Limit,
         "the sealed message asks for 3 passes over 2 GiB to open, more than the 10 passes over 1 GiB allowed"},
        {{255, 255},
         ErrorKind::Limit,
         "the sealed message asks for 255 passes over 2^255 KiB to open, more than the 10 passes over 1 GiB allowed"},
    };
    for (const Case& c : cases) {
        Result<std::string> made = seal("x", secret("passphrase"), c.limits);
        ASSERT_FALSE(made);
        EXPECT_EQ(made.kind(), c.kind);
        EXPECT_EQ(made.message(), c.message);
        // A text carrying them is refused before any key is derived: 2^255 KiB would never end.
        SealedParts parts = parseSealed(sealed("x")).value();
        // The other parts come from a genuine seal, so the limits are the only thing wrong with
        // the text.
        parts.limits = c.limits;
        Result<SecretBytes> opened = unseal(formatSealed(parts), secret("passphrase"));
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.kind(), c.kind);
        EXPECT_EQ(opened.message(), c.message);
    }
}

TEST(SealingTest, ACeilingUnderTheTextsLimitsRefusesIt) {
    const std::string text = sealed("x", "passphrase", Limits{2, 4});
    // Passes and memory are each held to the ceiling: one pass too few refuses, as does 8 KiB
    // against the text's 16. Equal limits are accepted.
    EXPECT_EQ(unseal(text, secret("passphrase"), Limits{1, 4}).kind(), ErrorKind::Limit);
    EXPECT_EQ(unseal(text, secret("passphrase"), Limits{2, 3}).kind(), ErrorKind::Limit);
    EXPECT_TRUE(unseal(text, secret("passphrase"), Limits{2, 4}));
}

TEST(SealingTest, MalformedTextsAreRefusedWithAMessage) {
    const std::string good = sealed("x");
    const std::string body = good.substr(kSealTag.size());
    const std::string cases[] = {
        "",
        "mls1",
        "mls1:",
        "MLS1:" + body,
        "mls2:" + body,
        " " + good,
        good + "\n",
        good + "=",
        good + "==",
        "mls1:" + body.substr(0, 20) + " " + body.substr(20),
        "mls1:" + body.substr(0, 20) + "-" + body.substr(21),
        "mls1:" + body.substr(0, base64Chars(kOverheadBytes - 1)),
        "mls1:A",
        std::string("mls1:\0", 6) + body,
        sealed(allByteValues(kMaxPlainBytes)) + "AAAA",
    };
    for (const std::string& text : cases) {
        Result<SecretBytes> opened = unseal(text, secret("passphrase"));
        ASSERT_FALSE(opened) << text;
        EXPECT_EQ(opened.kind(), ErrorKind::Format) << text;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(opened.message().rfind("not a sealed message: ", 0), 0u) << opened.message();
    }
}

TEST(SealingTest, TheEmptyTextSealsToTheShortestForm) {
    const std::string text = sealed("");
    EXPECT_EQ(text.size(), sealedChars(0));
    // 5 characters of tag and 78 of unpadded base64 for the 58 bytes of overhead.
    EXPECT_EQ(text.size(), 83u);
    EXPECT_EQ(unseal(text, secret("passphrase"))->size(), 0u);
}

TEST(SealedFormatTest, LimitsAreReadFromTheStartOfAText) {
    const std::string text = sealed("x", "passphrase", Limits{2, 6});
    EXPECT_EQ(limitsOfPrefix(text), (Limits{2, 6}));
    EXPECT_EQ(limitsOfPrefix(text.substr(0, kLimitsPrefixChars)), (Limits{2, 6}));
    // The limits can be read before the whole text has arrived, but one character short of the
    // prefix gives no answer rather than a partial one.
    EXPECT_EQ(limitsOfPrefix(text.substr(0, kLimitsPrefixChars - 1)), std::nullopt);
    EXPECT_EQ(limitsOfPrefix("MLS1:" + text.substr(kSealTag.size())), std::nullopt);
    // Long enough to hold limits, so it is the characters outside base64 that refuse it.
    EXPECT_EQ(limitsOfPrefix("mls1:" + std::string(kLimitsPrefixChars, '*')), std::nullopt);
    EXPECT_TRUE(hasSealTag(text));
    EXPECT_FALSE(hasSealTag("MLS1:"));
}

TEST(SealedFormatTest, TheDefaultCostIsWithinWhatUnsealTakes) {
    EXPECT_TRUE(checkLimits(kDefaultLimits, kMostLimits));
    EXPECT_EQ(describeLimits(kDefaultLimits), "3 passes over 256 MiB");
    EXPECT_EQ(memoryBytes(kDefaultLimits), 256u << 20);
}

} // namespace
} // namespace mirelith::seal
