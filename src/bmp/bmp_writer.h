#pragma once

#include "base/pump.h"
#include "base/result.h"
#include "bmp/bitmap.h"

#include <string>

namespace mirelith {

// Writes the picture to path atomically (see replaceFile): on failure the earlier file at path
// is intact and no temporary is left.
Status saveBmpFile(const Bitmap& picture, const std::string& path, const Pump& pump = {});

} // namespace mirelith
