#pragma once

#include "child_process.h"
#include "fake_host.h"
#include "temp_dir.h"

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace mirelith::testing {

// The ways a Hide reaches the disk: the core with each load mode, or the command-line tool, as its
// program or as its own code run in a child, where a test can reach into the save.
enum class Route { CoreWhole, CorePaged, Cli, CliInProcess };

std::string routeName(Route route);
inline void PrintTo(Route route, std::ostream* os) {
    *os << routeName(route);
}

// The recording window, loading its pictures left in their files.
class PagedFakeWindow : public FakeHost {
public:
    Status loadPictureBox(PictureBox box, const std::string& path) override;
};

struct HideRun {
    enum Outcome { Completed, Refused, Failed, Usage, Other } outcome = Other;
    std::string message; // the last message shown, or the CLI's standard error less its prefix
    std::string detail;  // everything seen, for failure output
};

struct HideRequest {
    std::string image;    // absolute
    std::string textFile; // absolute; its bytes are the plaintext
    std::string output;   // absolute, or "" for the path beside the image
    // Runs once the image is chosen and before Hide starts; the core routes load the image into
    // the plaintext box first, as the window does when a file is chosen.
    std::function<void()> afterChoosing;
    std::function<bool()> onPump; // core routes only: runs inside every pump
    // Not Route::Cli: runs once the cipher image is whole, flushed and named, just before the
    // rename that puts it in place.
    std::function<void()> beforeRename;
};

// Runs one Hide in a child set up as asked.
HideRun hideThrough(Route route, const ChildSetup& setup, const HideRequest& request);

// What the tests compare to see that a file was left alone.
struct FileIdentity {
    bool exists = false;
    ino_t inode = 0;
    mode_t mode = 0;
    nlink_t links = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;
    std::vector<std::uint8_t> bytes;
    bool operator==(const FileIdentity&) const = default;
};

// lstat of path, and its bytes when it is a regular file.
FileIdentity identityOf(const std::string& path);

// The names whose entries differ between two snapshots, as "+new -gone ~changed"; "" when equal.
std::string differences(const std::map<std::string, FileIdentity>& before,
                        const std::map<std::string, FileIdentity>& after);

// A scratch folder to hide in: pics/sea.bmp (64 x 64), note.txt ("secret") and an earlier cipher
// image at pics/seab.bmp. The folders are open to the unprivileged user some children run as,
// pics for writing too.
struct HideScene {
    HideScene();
    std::string path(const std::string& name) const { return dir.path(name); }
    // Hide of note.txt in the image, to the path beside it.
    HideRequest request() const { return {image, text, "", {}, {}, {}}; }
    // Every entry under pics, hidden ones included, with what it is and holds.
    std::map<std::string, FileIdentity> snapshot() const;

    TempDir dir;
    std::string image;
    std::string text;
    std::string cipher;
    std::vector<std::uint8_t> original;
    std::vector<std::uint8_t> earlier;
    std::vector<std::uint8_t> expected; // what Hide writes for "secret"
};

} // namespace mirelith::testing
