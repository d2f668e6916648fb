#pragma once

namespace mirelith {

// Whether a save may first write an unnamed file (O_TMPFILE) and name it just before it replaces
// the target. On by default; tests turn it off to run the named temporary that file systems
// without unnamed files get.
void setUnnamedTemporaries(bool allowed);

} // namespace mirelith
