#pragma once

#include "base/pump.h"
#include "base/result.h"
#include "bmp/bitmap.h"

#include <string>

namespace mirelith {

// Writes the picture to path atomically (see replaceFile): on failure the earlier file at path
// is intact and no temporary is left. A file that replaces another keeps its mode; a new one gets
// the picture's source mode less the umask, so a cipher image is no more readable than its image.
Status saveBmpFile(const Bitmap& picture, const std::string& path, const Pump& pump = {});

// How a paged picture's touched pages reach the copy of its file.
enum class PagedSaveRoute {
    ByFileSystem, // Stretch on XFS and btrfs, Pages elsewhere
    Stretch,      // the touched stretch written front to back, the rest copied
    Pages,        // the whole file copied, the touched pages written over it
};

// ByFileSystem unless a test picks one, to run both on any file system.
void setPagedSaveRoute(PagedSaveRoute route);

} // namespace mirelith
