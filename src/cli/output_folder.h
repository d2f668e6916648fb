#pragma once

#include "base/result.h"

#include <string>

namespace mirelith::cli {

// Whether a file can be saved at path as far as its folder goes: the folder is there, is a
// folder, and lets this user add a file to it; and nothing at path is a folder, pipe or device.
// Errors read as the save's own would, "<path>: <reason>"; the save may still fail otherwise.
Status checkOutputFolder(const std::string& path);

} // namespace mirelith::cli
