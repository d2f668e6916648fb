/*
 * Runs one Hide in a child process by the route a test names, and turns what comes back into a
 * HideRun so that every route can be checked against the same expectations. hideThrough picks the
 * route: the core routes drive hideOn with a fake host, while both command-line routes end in
 * cliRun, which reads an exit status and two outputs. Since a child can hand back only text, each
 * in-process route packs its result into a string and unpacks it in the parent. A run whose child
 * breaks down keeps the outcome Other, with the evidence in detail. The scene, identityOf and
 * differences let a test show what a Hide did to the files around it.
 */
#include "hide_routes.h"

#include "base/atomic_file.h"
#include "carrier_fixtures.h"
#include "cipher/text_case.h"
#include "cli/cli_commands.h"
#include "cli/cli_options.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace mirelith::testing {

std::string routeName(Route route) {
    switch (route) {
    case Route::CoreWhole:
        return "core_whole";
    case Route::CorePaged:
        return "core_paged";
    case Route::Cli:
        return "cli";
    case Route::CliInProcess:
        return "cli_in_process";
    }
    return "?";
}

Status PagedFakeWindow::loadPictureBox(PictureBox box, const std::string& path) {
    log.push_back("load " + boxName(box) + " " + path);
    return boxes.load(
        box, path, [this] { return pumpEvents(); }, LoadMode::Paged);
}

namespace {

// Takes off every trailing newline, not just one; text made only of newlines becomes empty.
std::string stripNewline(std::string text) {
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// Must be called inside the child, so that the hook is set in that process and not in the test's
// own. The hook keeps a reference to the request, which therefore has to outlive the save.
void holdBeforeRename(const HideRequest& request) {
    if (request.beforeRename) {
        setSaveStepHook([&request](SaveStep step) {
            if (step == SaveStep::BeforeRename) {
                request.beforeRename();
            }
        });
    }
}

// The child's string is the CommandOutcome as a number, a newline, then the last message shown.
HideRun coreHide(Route route, const ChildSetup& setup, const HideRequest& request) {
    const ChildResult child = runInChild(setup, [&] {
        holdBeforeRename(request);
        FakeHost whole;
        PagedFakeWindow paged;
        FakeHost& host = route == Route::CorePaged ? paged : whole;
        host.onPump = request.onPump;
        const std::vector<std::uint8_t> text = readBytes(request.textFile);
        host.plaintext.assign(text.begin(), text.end());
        // The load comes before the callback, so whatever the callback does to the image file
        // happens after the plaintext box has read it.
        if (request.afterChoosing) {
            (void)host.loadPictureBox(PictureBox::Plaintext, request.image);
            request.afterChoosing();
        }
        CommandState state;
        state.strImagePath = request.image;
        state.strPayload = toUpperAscii(host.plaintext);
        const CommandOutcome outcome = hideOn(state, host, request.output);
        std::string last;
        // Later messages overwrite earlier ones. The cut is at the first ": " only, so a message
        // such as "/d/seab.bmp: No space left on device" keeps its own colon.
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
    // Split at the first newline only, so a message of several lines survives intact.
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
    case CommandOutcome::Cancelled: // Hide asks nothing
        break;
    }
    run.message = child.out.substr(newline + 1);
    return run;
}

std::vector<std::string> cliArguments(const HideRequest& request) {
    std::vector<std::string> args = {"hide", "--", request.image, request.textFile};
    if (!request.output.empty()) {
        // Goes in right after "hide", ahead of "--", because what follows "--" is taken as an
        // operand and not as an option.
        args.insert(args.begin() + 1, "--output=" + request.output);
    }
    return args;
}

// Exit status 0 takes its message from standard output, 1 (Failed) and 2 (Usage) from the first
// line of standard error. With any other status the outcome stays Other.
HideRun cliRun(const ChildResult& child) {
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

HideRun cliHide(const ChildSetup& setup, const HideRequest& request) {
    if (request.beforeRename) {
        throw std::logic_error("the program's saves cannot be held");
    }
    // Runs in the calling process, whereas coreHide runs it in the child, where changes to the
    // test's variables would be lost.
    if (request.afterChoosing) {
        request.afterChoosing();
    }
    return cliRun(runProgram(MIRELITH_CLI, cliArguments(request), {}, "/", setup));
}

// What the program's main does, in a child whose saves the request can hold. The child hands
// back the exit status, then standard output's length, then both outputs.
HideRun cliInProcessHide(const ChildSetup& setup, const HideRequest& request) {
    if (request.afterChoosing) {
        request.afterChoosing();
    }
    const ChildResult child = runInChild(setup, [&] {
        holdBeforeRename(request);
        char* outBytes = nullptr;
        char* errBytes = nullptr;
        std::size_t outSize = 0;
        std::size_t errSize = 0;
        cli::Output out(::open_memstream(&outBytes, &outSize), "standard output");
        cli::Output err(::open_memstream(&errBytes, &errSize), "standard error");
        Result<cli::CliOptions> options = cli::parseArguments(cliArguments(request));
        if (!options) {
            throw std::runtime_error(options.message());
        }
        // open_memstream brings the buffer pointers and sizes up to date only when a stream is
        // flushed or closed, so they are read after closeOutputs and freed last.
        const int status = cli::closeOutputs(cli::runCli(options.value(), stdin, out, err), out, err);
        const std::string said = std::to_string(status) + "\n" + std::to_string(outSize) + "\n" +
                                 std::string(outBytes, outSize) + std::string(errBytes, errSize);
        std::free(outBytes);
        std::free(errBytes);
        return said;
    });
    // This is the exit code of the child that wraps the tool; the tool's own status is the first
    // line of the child's output.
    if (child.exitCode != 0 || child.out.empty()) {
        HideRun run;
        run.detail = "child exit " + std::to_string(child.exitCode) + " signal " + std::to_string(child.signal) + "\n" +
                     child.err;
        return run;
    }
    const std::size_t first = child.out.find('\n');
    const std::size_t second = child.out.find('\n', first + 1);
    // The length is needed because either output may hold newlines. For "1\n0\nmirelith-cli: x\n"
    // the newlines are at 1 and 3, the length is 0, and standard error starts at 4.
    const std::size_t outSize = std::stoul(child.out.substr(first + 1, second - first - 1));
    ChildResult program;
    program.exitCode = std::stoi(child.out.substr(0, first));
    program.out = child.out.substr(second + 1, outSize);
    program.err = child.out.substr(second + 1 + outSize);
    return cliRun(program);
}

} // namespace

HideRun hideThrough(Route route, const ChildSetup& setup, const HideRequest& request) {
    switch (route) {
    case Route::Cli:
        return cliHide(setup, request);
    case Route::CliInProcess:
        return cliInProcessHide(setup, request);
    case Route::CoreWhole:
    case Route::CorePaged:
        break;
    }
    return coreHide(route, setup, request);
}

// A symbolic link is described as itself, not its target, and its bytes stay empty. If lstat fails
// for whatever reason, the result is the default one, with exists false.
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
    // The change time also moves on a chmod, so a mode altered and then put back still shows as a
    // difference.
    id.ctimeNs = std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
    if (S_ISREG(st.st_mode)) {
        id.bytes = readBytes(path);
    }
    return id;
}

// Entries of the later snapshot come first, in name order, then those that are gone. From {a, b}
// to {b altered, c} the result is " ~b +c -a", each name with a space before its sign.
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
    // The modes are set by chmod because the umask would cut those given at creation.
    std::filesystem::create_directory(dir.path("pics"));
    ::chmod(dir.path("pics").c_str(), 0777);
    original = writeBmp24(image, 64, 64, noisyColours(64, 64, 3));
    earlier = writeBmp24(cipher, 64, 64, noisyColours(64, 64, 4));
    writeBytes(text, {'s', 'e', 'c', 'r', 'e', 't'});
    // The note is "secret" but the reference holds it in capitals, matching the toUpperAscii that
    // coreHide applies.
    expected = referenceCipherFile(original, "ScB0006SECRET");
}

// Keys are paths relative to pics, such as "seab.bmp", so a temporary file left behind appears as
// a new name. The pics folder itself has no entry.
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
