#pragma once

#include "carrier/carrier_format.h"

#include <string>

namespace mirelith {

// The fields of the main window that outlive one command.
struct WindowState {
    std::string strImagePath;
    std::string strCipherPath;
    std::string strPayload;
    std::string strKeyAlphabet;
    BitBuffer intBits{};
    // Set while Hide or Reveal runs, so events let through by the pump start no other command.
    bool commandRunning = false;
};

} // namespace mirelith
