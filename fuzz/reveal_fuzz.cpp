// Any bytes as the cipher image: Reveal reads exactly what the carrier order puts in the
// picture's low bits, never more than 993 characters, and leaves every pixel context closed.
#include "bmp/bmp_reader.h"
#include "carrier/carrier_format.h"
#include "carrier/command_state.h"
#include "carrier/reveal_command.h"
#include "carrier_oracle.h"
#include "fuzz_check.h"
#include "fuzz_limits.h"
#include "memory_host.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace mirelith;

// Compares plain ranges, so bytes above 127, negative where char is signed, are simply not digits.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// Runs Reveal through the memory host, then decodes the same bytes separately and reads the low
// bits with the oracle. The checks follow the ways a run can end: load failure, missing mark,
// length out of range, completion.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> input(data, data + size);
    fuzz::MemoryHost host;
    host.files["cipher.bmp"] = input;
    CommandState state;
    state.strCipherPath = "cipher.bmp";
    state.intBits.fill(1); // left alone only when the file does not load

    const CommandOutcome outcome = runReveal(state.strCipherPath, state.intBits, state.commandRunning, host);
    FUZZ_CHECK(host.contextsBalanced());
    FUZZ_CHECK(!state.commandRunning);
    for (std::int16_t bit : state.intBits) {
        FUZZ_CHECK(bit == 0 || bit == 1);
    }

    // Uses the path as the name and the same limits as MemoryHost::loadPictureBox, so both decodes
    // succeed or fail together and their messages match word for word.
    const Result<Bitmap> picture = decodeBmp(input, "cipher.bmp", fuzz::inputLimits);
    if (!picture) {
        FUZZ_CHECK(outcome == CommandOutcome::Failed);
        FUZZ_CHECK(host.messages == std::vector<std::string>{"REVEAL: " + picture.message()});
        FUZZ_CHECK(host.ciphertextSets == 0);
        return 0;
    }

    // Always the full stream length; slots a small picture lacks are 0 here and must be 0 in
    // intBits as well.
    const std::vector<int> bits = fuzz::carrierBitsOf(picture.value(), carrier::kMaxStreamBits);
    const std::string header = fuzz::charsOf(bits, 0, carrier::kHeaderChars);
    // Slots past what Reveal reads are cleared, slot 8000 included.
    const std::size_t read = outcome == CommandOutcome::Completed ? bits.size() : carrier::kHeaderBits;
    // A refused run has read the header alone, so all later slots must be 0.
    for (std::size_t k = 0; k < state.intBits.size(); ++k) {
        FUZZ_CHECK(state.intBits[k] == (k < read ? bits[k] : 0));
    }

    if (header.compare(0, 3, "ScB") != 0) {
        FUZZ_CHECK(outcome == CommandOutcome::Refused);
        FUZZ_CHECK(host.messages ==
                   std::vector<std::string>{"FIND MESSAGE IN BITMAP: BITMAP DOES NOT CONTAIN MESSAGE"});
        return 0;
    }
    const std::string field = header.substr(3);
    // Only an all-digit field has a certain count, and std::stoi would throw on text without a
    // number. With the limit at 993, 0993 must complete and 0994 must not.
    if (std::all_of(field.begin(), field.end(), isDigit)) {
        const int count = std::stoi(field);
        FUZZ_CHECK((outcome == CommandOutcome::Completed) == (count <= carrier::kMaxMessageChars));
    }
    // A missing mark has already returned, which leaves the length as the one reason to refuse.
    if (outcome == CommandOutcome::Refused) {
        FUZZ_CHECK(host.messages == std::vector<std::string>{"FIND MESSAGE IN BITMAP: MESSAGE LENGTH OUT OF RANGE"});
        FUZZ_CHECK(host.ciphertextSets == 0);
        return 0;
    }
    FUZZ_CHECK(outcome == CommandOutcome::Completed);
    FUZZ_CHECK(host.messages.empty());
    FUZZ_CHECK(host.ciphertextSets == 1);
    FUZZ_CHECK(host.ciphertext.size() <= static_cast<std::size_t>(carrier::kMaxMessageChars));
    if (std::all_of(field.begin(), field.end(), isDigit)) {
        FUZZ_CHECK(host.ciphertext.size() == static_cast<std::size_t>(std::stoi(field)));
    }
    // The length comes from the result itself, so text from a field that is not all digits is
    // compared too. charsOf stops where the bits end, so a longer result could not match.
    FUZZ_CHECK(host.ciphertext == fuzz::charsOf(bits, carrier::kHeaderChars, host.ciphertext.size()));
    return 0;
}
