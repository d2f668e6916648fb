#pragma once

namespace mirelith::cli {

// From here on the process holds a key, a passphrase or a text being sealed: no core file is
// written when a signal ends it (Ctrl-\ at the prompt, a crash), and no other process of the
// same user may trace it or read its memory. Only root can still look.
void refuseDumpsAndTracing();

} // namespace mirelith::cli
