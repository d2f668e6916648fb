#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace mirelith::testing {

// A secret kept only XORed with a key, so the test's own copy of it is no copy left behind.
struct ScrambledBytes {
    std::vector<std::uint8_t> bytes;
    std::uint8_t key = 0x5A;
};

// Whether any writable mapping of this process (heap, stacks, anonymous memory, the libraries'
// data) holds the secret's bytes, read through /proc/self/mem so nothing faults.
bool writableMemoryHolds(const ScrambledBytes& secret);
// The same for a secret stored piecemeal: its pieces of pieceBytes each, stride bytes apart, as a
// list of records each holding one character keeps them.
bool writableMemoryHoldsSpread(const ScrambledBytes& secret, std::size_t pieceBytes, std::size_t stride);

} // namespace mirelith::testing
