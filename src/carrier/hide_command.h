#pragma once

#include "carrier/carrier_format.h"
#include "carrier/command_host.h"
#include "carrier/command_outcome.h"

#include <string>

namespace mirelith {

// "Hide ==>": checks, embeds strPayload in the picture at strImagePath and saves the cipher image
// at outputPath, or beside the picture under cipherPathFor(strImagePath) when outputPath is empty.
// Once the checks pass, intBits holds the stream. commandRunning is up while Hide runs, and Hide
// is turned away (Aborted) when it is up already.
CommandOutcome runHide(const std::string& strImagePath, const std::string& strPayload, BitBuffer& intBits,
                       bool& commandRunning, CommandHost& host, const std::string& outputPath = {});

} // namespace mirelith
