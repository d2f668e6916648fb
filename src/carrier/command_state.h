#pragma once

#include "carrier/carrier_format.h"

#include <string>

namespace mirelith {

// What the commands keep between one run and the next. Hide and Reveal are handed only the
// fields they read and write.
struct CommandState {
    std::string strImagePath;
    std::string strCipherPath;
    std::string strPayload;
    std::string strKeyAlphabet;
    BitBuffer intBits{};
    // Set while Hide or Reveal runs, so events let through by the pump start no other command.
    bool commandRunning = false;
};

} // namespace mirelith
