#pragma once

#include "base/pump.h"
#include "base/result.h"
#include "bmp/bitmap.h"

#include <string>

namespace mirelith {

// Writes the picture to path atomically: a temporary file in the same folder, flushed, then
// renamed over path. On failure the earlier file at path is intact and no temporary is left.
Status saveBmpFile(const Bitmap& picture, const std::string& path, const Pump& pump = {});

// Whether a save may first write an unnamed file (O_TMPFILE) and name it just before it replaces
// the target. On by default; tests turn it off to run the named temporary that file systems
// without unnamed files get.
void setUnnamedTemporaries(bool allowed);

} // namespace mirelith
