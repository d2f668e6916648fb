#pragma once

#include "temp_dir.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mirelith::testing {

// A file system mounted over a fresh folder for one test, unmounted again when the test ends.
// Mounting needs root; a maker that cannot mount returns null and says why, for GTEST_SKIP.
class ScratchMount {
public:
    // bindfs over a fresh folder: a FUSE mount, on which files cannot be made unnamed.
    static std::unique_ptr<ScratchMount> bindfs(std::string& whyNot);
    // A tmpfs that holds bytes (rounded up to whole pages), writable by every user.
    static std::unique_ptr<ScratchMount> tmpfs(std::size_t bytes, std::string& whyNot);
    // A fresh file system of the given type ("ext4", "xfs", "btrfs") made by mkfs.<type> with
    // mkfsOptions in a sparse image of bytes, loop-mounted; the loop device goes with the mount.
    static std::unique_ptr<ScratchMount> loop(const std::string& type, const std::vector<std::string>& mkfsOptions,
                                              std::uint64_t bytes, std::string& whyNot);

    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& name) const { return root_ + "/" + name; }
    // The names in the mount, hidden ones included, sorted.
    std::vector<std::string> entries() const;

private:
    ScratchMount() = default;

    TempDir dir_; // holds the mount point, and bindfs's source folder
    std::string root_;
};

enum class Place { Local, Fuse };

// Where a test saves: a fresh temporary folder, or a bindfs mount of one.
class SaveFolder {
public:
    explicit SaveFolder(Place place);
    // False when the mount could not be made; whyNot says why.
    bool ready() const { return !root_.empty(); }
    const std::string& whyNot() const { return whyNot_; }
    const std::string& root() const { return root_; }
    std::string path(const std::string& name) const { return root_ + "/" + name; }
    // Sorted, less the names bindfs gives removed files that are still open: it drops them when
    // it hears of the close, which may be after close has returned.
    std::vector<std::string> entries() const;
    // Whether an unnamed file (O_TMPFILE) can be made here; on bindfs it cannot.
    bool makesUnnamedFiles() const;

private:
    TempDir local_;
    std::unique_ptr<ScratchMount> fuse_;
    std::string root_;
    std::string whyNot_;
};

} // namespace mirelith::testing
