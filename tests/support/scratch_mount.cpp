/*
 * Makes throwaway file systems for tests and takes them down again. A maker checks what it needs,
 * creates its folders inside the new object's own temporary folder, mounts, and sets root_ last,
 * so a non-empty root_ means there is a mount to undo. A maker that fails puts the reason in
 * whyNot and drops the half-built object. SaveFolder puts one interface over a plain temporary
 * folder and a bindfs mount, so the same test can run on both.
 */
#include "scratch_mount.h"
#include "child_process.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace mirelith::testing {
namespace {

namespace fs = std::filesystem;

// The first program of that name on PATH or in the system's sbin folders, or "".
std::string findProgram(const std::string& name) {
    const char* path = ::getenv("PATH");
    // A PATH of "/a:/b" is searched as /a, /b, /usr/sbin, /sbin, so a program on PATH wins over
    // one of the same name in the sbin folders.
    std::istringstream folders(std::string(path != nullptr ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return "";
}

bool isRoot(std::string& whyNot) {
    if (::geteuid() != 0) {
        whyNot = "mounting a scratch file system needs root";
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<ScratchMount> ScratchMount::bindfs(std::string& whyNot) {
    if (!isRoot(whyNot)) {
        return nullptr;
    }
    // Checked ahead of the mount so that a skipped test names the missing device rather than a
    // failed bindfs run.
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        whyNot = "no /dev/fuse: FUSE mounts cannot be made here";
        return nullptr;
    }
    const std::string program = findProgram("bindfs");
    if (program.empty()) {
        whyNot = "bindfs is not installed (scripts/deps test installs it)";
        return nullptr;
    }
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<ScratchMount> mount(new ScratchMount);
    fs::create_directory(mount->dir_.path("source"));
    fs::create_directory(mount->dir_.path("mount"));
    const ChildResult run = runProgram(program, {mount->dir_.path("source"), mount->dir_.path("mount")});
    if (run.exitCode != 0) {
        whyNot = "bindfs could not mount: " + run.err;
        return nullptr;
    }
    // From here on the destructor unmounts. Set before the mount had succeeded, it would have the
    // destructor unmount a folder with nothing mounted on it.
    mount->root_ = mount->dir_.path("mount");
    return mount;
}

std::unique_ptr<ScratchMount> ScratchMount::tmpfs(std::size_t bytes, std::string& whyNot) {
    if (!isRoot(whyNot)) {
        return nullptr;
    }
    std::unique_ptr<ScratchMount> mount(new ScratchMount);
    const std::string point = mount->dir_.path("mount");
    fs::create_directory(point);
    // For 65536 bytes this is "size=65536,mode=0777"; without the mode option the new file
    // system's root would not take its permissions from here.
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (::mount("tmpfs", point.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        whyNot = "tmpfs could not be mounted: " + std::string(std::strerror(errno));
        return nullptr;
    }
    mount->root_ = point;
    return mount;
}

std::unique_ptr<ScratchMount> ScratchMount::loop(const std::string& type, const std::vector<std::string>& mkfsOptions,
                                                 std::uint64_t bytes, std::string& whyNot) {
    if (!isRoot(whyNot)) {
        return nullptr;
    }
    if (::access("/dev/loop-control", R_OK | W_OK) != 0) {
        whyNot = "no /dev/loop-control: loop devices cannot be made here";
        return nullptr;
    }
    const std::string mkfs = findProgram("mkfs." + type);
    if (mkfs.empty()) {
        whyNot = "mkfs." + type + " is not installed (scripts/deps test installs it)";
        return nullptr;
    }
    // The mount program is used rather than the system call because "-o loop" is its own option:
    // it finds a free loop device and attaches the image to it.
    const std::string mounter = findProgram("mount");
    if (mounter.empty()) {
        whyNot = "mount is not installed";
        return nullptr;
    }
    std::unique_ptr<ScratchMount> mount(new ScratchMount);
    const std::string image = mount->dir_.path(type + ".img");
    const std::string point = mount->dir_.path("mount");
    fs::create_directory(point);
    writeBytes(image, {});
    // truncate needs an existing file, hence the empty one written first. Growing it this way
    // allocates no blocks, so a large image costs little disk space.
    if (::truncate(image.c_str(), static_cast<off_t>(bytes)) != 0) {
        whyNot = "the image cannot be made: " + std::string(std::strerror(errno));
        return nullptr;
    }
    // The image goes last, after the options, as the device that mkfs is to format.
    std::vector<std::string> mkfsArgs = mkfsOptions;
    mkfsArgs.push_back(image);
    if (const ChildResult made = runProgram(mkfs, mkfsArgs); made.exitCode != 0) {
        whyNot = "mkfs." + type + " failed: " + made.err;
        return nullptr;
    }
    if (const ChildResult mounted = runProgram(mounter, {"-o", "loop", image, point}); mounted.exitCode != 0) {
        whyNot = "the loop mount failed: " + mounted.err;
        return nullptr;
    }
    mount->root_ = point;
    return mount;
}

// This body runs before dir_ is destroyed, so the mount is off its folder by the time the folder's
// owner goes.
ScratchMount::~ScratchMount() {
    // A process the test left in it keeps it busy: detach it then, so the folder can go.
    if (!root_.empty() && ::umount2(root_.c_str(), 0) != 0) {
        ::umount2(root_.c_str(), MNT_DETACH);
    }
}

std::vector<std::string> ScratchMount::entries() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives names in no set order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

SaveFolder::SaveFolder(Place place) {
    if (place == Place::Local) {
        root_ = local_.root();
        return;
    }
    // A null result leaves root_ empty, which ready reports as false, with the reason already in
    // whyNot_.
    fuse_ = ScratchMount::bindfs(whyNot_);
    if (fuse_) {
        root_ = fuse_->root();
    }
}

std::vector<std::string> SaveFolder::entries() const {
    std::vector<std::string> names = fuse_ ? fuse_->entries() : local_.entries();
    // rfind from position 0 matches only at the start of a name: ".fuse_hidden01" is dropped,
    // "a.fuse_hidden" stays.
    std::erase_if(names, [](const std::string& name) { return name.rfind(".fuse_hidden", 0) == 0; });
    return names;
}

bool SaveFolder::makesUnnamedFiles() const {
    // O_TMPFILE is given the folder, not a file name. The file never gets a name and vanishes on
    // close, so the probe leaves nothing in entries.
    const int fd = ::open(root_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    }
    return fd >= 0;
}

} // namespace mirelith::testing
