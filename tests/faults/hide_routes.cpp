#include "hide_routes.h"

#include "carrier_fixtures.h"
#include "cipher/text_case.h"

#include <filesystem>

namespace mirelith::testing {

std::string routeName(Route route) {
    switch (route) {
    case Route::CoreWhole:
        return "core_whole";
    case Route::CorePaged:
        return "core_paged";
    case Route::Cli:
        return "cli";
    }
    return "?";
}

Status PagedFakeWindow::loadPictureBox(PictureBox box, const std::string& path) {
    log.push_back("load " + boxName(box) + " " + path);
    return boxes.load(
        box, path, [this] { return pumpEvents(); }, LoadMode::Paged);
}

namespace {

std::string stripNewline(std::string text) {
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

HideRun coreHide(Route route, const ChildSetup& setup, const HideRequest& request) {
    const ChildResult child = runInChild(setup, [&] {
        FakeHost whole;
        PagedFakeWindow paged;
        FakeHost& host = route == Route::CorePaged ? paged : whole;
        host.onPump = request.onPump;
        const std::vector<std::uint8_t> text = readBytes(request.textFile);
        host.plaintext.assign(text.begin(), text.end());
        if (request.afterChoosing) {
            (void)host.loadPictureBox(PictureBox::Plaintext, request.image);
            request.afterChoosing();
        }
        CommandState state;
        state.strImagePath = request.image;
        state.strPayload = toUpperAscii(host.plaintext);
        const CommandOutcome outcome = hideOn(state, host, request.output);
        std::string last;
        for (const std::string& line : host.calls()) {
            if (line.rfind("message ", 0) == 0) {
                last = line.substr(line.find(": ") + 2);
            }
        }
        return std::to_string(static_cast<int>(outcome)) + "\n" + last;
    });
    HideRun run;
    run.detail = "exit " + std::to_string(child.exitCode) + " signal " + std::to_string(child.signal) + "\n" +
                 child.out + "\n" + child.err;
    if (child.exitCode != 0 || child.out.empty()) {
        return run;
    }
    const std::size_t newline = child.out.find('\n');
    switch (static_cast<CommandOutcome>(std::stoi(child.out.substr(0, newline)))) {
    case CommandOutcome::Completed:
        run.outcome = HideRun::Completed;
        break;
    case CommandOutcome::Refused:
        run.outcome = HideRun::Refused;
        break;
    case CommandOutcome::Failed:
        run.outcome = HideRun::Failed;
        break;
    case CommandOutcome::Aborted:
        break;
    }
    run.message = child.out.substr(newline + 1);
    return run;
}

HideRun cliHide(const ChildSetup& setup, const HideRequest& request) {
    if (request.afterChoosing) {
        request.afterChoosing();
    }
    std::vector<std::string> args = {"hide", "--", request.image, request.textFile};
    if (!request.output.empty()) {
        args.insert(args.begin() + 1, "--output=" + request.output);
    }
    const ChildResult child = runProgram(MIRELITH_CLI, args, {}, "/", setup);
    HideRun run;
    run.detail = "exit " + std::to_string(child.exitCode) + " signal " + std::to_string(child.signal) +
                 "\nout: " + child.out + "\nerr: " + child.err;
    const std::string prefix = "mirelith-cli: ";
    if (child.exitCode == 0) {
        run.outcome = HideRun::Completed;
        run.message = stripNewline(child.out);
    } else if (child.exitCode == 1 || child.exitCode == 2) {
        run.outcome = child.exitCode == 1 ? HideRun::Failed : HideRun::Usage;
        const std::string firstLine = child.err.substr(0, child.err.find('\n'));
        run.message = firstLine.rfind(prefix, 0) == 0 ? firstLine.substr(prefix.size()) : firstLine;
    }
    return run;
}

} // namespace

HideRun hideThrough(Route route, const ChildSetup& setup, const HideRequest& request) {
    return route == Route::Cli ? cliHide(setup, request) : coreHide(route, setup, request);
}

FileIdentity identityOf(const std::string& path) {
    FileIdentity id;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return id;
    }
    id.exists = true;
    id.inode = st.st_ino;
    id.mode = st.st_mode;
    id.links = st.st_nlink;
    id.mtimeNs = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    id.ctimeNs = std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
    if (S_ISREG(st.st_mode)) {
        id.bytes = readBytes(path);
    }
    return id;
}

std::string differences(const std::map<std::string, FileIdentity>& before,
                        const std::map<std::string, FileIdentity>& after) {
    std::string out;
    for (const auto& [name, identity] : after) {
        const auto found = before.find(name);
        if (found == before.end()) {
            out += " +" + name;
        } else if (!(found->second == identity)) {
            out += " ~" + name;
        }
    }
    for (const auto& [name, identity] : before) {
        if (after.count(name) == 0) {
            out += " -" + name;
        }
    }
    return out;
}

HideScene::HideScene()
    : image(dir.path("pics/sea.bmp")), text(dir.path("note.txt")), cipher(dir.path("pics/seab.bmp")) {
    ::chmod(dir.root().c_str(), 0755);
    std::filesystem::create_directory(dir.path("pics"));
    ::chmod(dir.path("pics").c_str(), 0777);
    original = writeBmp24(image, 64, 64, noisyColours(64, 64, 3));
    earlier = writeBmp24(cipher, 64, 64, noisyColours(64, 64, 4));
    writeBytes(text, {'s', 'e', 'c', 'r', 'e', 't'});
    expected = referenceCipherFile(original, "ScB0006SECRET");
}

std::map<std::string, FileIdentity> HideScene::snapshot() const {
    namespace fs = std::filesystem;
    std::map<std::string, FileIdentity> entries;
    const fs::path root = dir.path("pics");
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        entries[entry.path().lexically_relative(root).string()] = identityOf(entry.path().string());
    }
    return entries;
}

} // namespace mirelith::testing
