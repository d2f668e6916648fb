#pragma once

#include "bmp/bmp_reader.h"

#include <cstdint>

namespace mirelith::fuzz {

// The largest picture one input may make a target decode while fuzzing: 64 x 64, the largest
// picture hide_reveal makes and more than the longest stream needs (8000 bits in 2667 pixels).
// Past it, a run's time goes on walking pixels (each several times over, every comparison in the
// decoders traced) rather than on new inputs.
inline constexpr DecodeLimits kFuzzingLimits{.pixels = std::uint64_t{64} * 64};

// What the targets pass to the reader. The replay tests also run each input with the reader's
// own limits, so the BMP suite's pictures (127 x 64) are checked whole there.
inline DecodeLimits inputLimits = kFuzzingLimits;

} // namespace mirelith::fuzz
