#pragma once

#include "carrier/carrier_format.h"
#include "carrier/command_host.h"
#include "carrier/command_outcome.h"

#include <string>

namespace mirelith {

// "<== Reveal": reads the message in the picture at strCipherPath into the ciphertext box, the
// bits read left in intBits. commandRunning is up while Reveal runs, and Reveal is turned away
// (Aborted) when it is up already.
CommandOutcome runReveal(const std::string& strCipherPath, BitBuffer& intBits, bool& commandRunning, CommandHost& host);

} // namespace mirelith
