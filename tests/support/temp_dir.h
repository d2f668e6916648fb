#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirelith::testing {

// A fresh folder under the system's temporary folder, removed with all it holds, read-only
// subfolders included.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& root() const { return root_; }
    // root() + "/" + name; name may hold subfolders.
    std::string path(const std::string& name) const { return root_ + "/" + name; }
    // The names in a subfolder (or root() for ""), hidden ones included, sorted.
    std::vector<std::string> entries(const std::string& folder = "") const;

private:
    std::string root_;
};

// Writes bytes to path, replacing it; throws std::runtime_error on failure.
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
// The whole file at path; throws std::runtime_error when it cannot be read.
std::vector<std::uint8_t> readBytes(const std::string& path);

} // namespace mirelith::testing
