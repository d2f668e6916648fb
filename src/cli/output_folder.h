#pragma once

#include "base/result.h"

#include <string>

namespace mirelith::cli {

// Whether a file can be saved at path as far as its folder goes: the folder is there, is a
// folder, and lets this user add a file to it. Errors read as the save's own would for that
// folder, "<path>: <reason>"; the save itself may still fail for other reasons.
Status checkOutputFolder(const std::string& path);

} // namespace mirelith::cli
