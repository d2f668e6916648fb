#pragma once

#include <string>
#include <string_view>

// The hidden files that saves write beside their targets before the rename, and what saves that
// were killed leave of them.
namespace mirelith {

// A fresh hidden name beside the target: "<dir>/.<base>.mirelith-XXXXXX"; a base of more than
// 200 bytes, which could pass the 255-byte limit, gives its first 150 bytes, '~' and 64 hex digits
// of a hash (BLAKE2b) of the whole base instead.
std::string temporaryName(const std::string& dir, const std::string& base);

// Whether a folder entry is a name temporaryName gives for base.
bool isTemporaryOf(std::string_view entry, const std::string& base);

enum class Claim {
    Held,   // until the last descriptor of this open file closes
    Busy,   // another process holds it: a save that is clearing it away
    Unheld, // the file system has no locks; the save goes on without
};

// Locks a new temporary so that other saves to its target leave it alone while it lives.
Claim claimTemporary(int fd);

// Removes from dir the regular files named as temporaries of base that no live save holds, of the
// effective user's and with no other link; anything else is left as it is.
void removeLeftovers(const std::string& dir, const std::string& base);

} // namespace mirelith
