#pragma once

#include "base/result.h"

#include <string>

namespace mirelith::app {

// Every byte of the file as it is, nothing interpreted. Errors read "<path>: <reason>".
Result<std::string> readTextFile(const std::string& path);

} // namespace mirelith::app
