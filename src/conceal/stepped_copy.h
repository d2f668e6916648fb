#pragma once

#include "base/pump.h"
#include "base/result.h"

#include <cstdint>
#include <span>

namespace mirelith::conceal {

// A value of the file moved by one: offset << 1, and 1 for up. 0 always goes up and 255 down.
using ValueStep = std::uint64_t;

constexpr ValueStep makeStep(std::uint64_t offset, bool up) {
    return offset << 1 | (up ? 1u : 0u);
}
constexpr std::uint64_t stepOffset(ValueStep step) {
    return step >> 1;
}

// The byte value becomes after step.
constexpr std::uint8_t stepped(std::uint8_t value, ValueStep step) {
    if (value == 0) {
        return 1;
    }
    if (value == 255) {
        return 254;
    }
    return static_cast<std::uint8_t>((step & 1) != 0 ? value + 1 : value - 1);
}

// Writes into fd (empty, at offset 0) the first size bytes of source with steps applied, steps
// sorted by offset, all below size. Every other byte is the source's; a hole with no step in it
// stays a hole. The length is set first, so no write lands past the end of the file.
Status writeSteppedCopy(int source, std::uint64_t size, std::span<const ValueStep> steps, int fd, const Pump& pump);

} // namespace mirelith::conceal
