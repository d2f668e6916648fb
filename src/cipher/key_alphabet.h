#pragma once

#include <string>
#include <string_view>

namespace mirelith {

// The distinct characters of the upper-cased key in first-seen order (non-letters included),
// then the letters A-Z the key lacks, in order. Building it from its own result gives it back.
std::string BuildKeyAlphabet(std::string_view key);

} // namespace mirelith
