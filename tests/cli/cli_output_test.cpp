// A result that cannot be written is a failure: to a full disk, a closed descriptor or a pipe
// whose reader has gone, every command that prints exits 1 with one line saying why.
#include "carrier_fixtures.h"
#include "child_process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>

namespace mirelith {
namespace {

using testing::ChildResult;
using testing::ChildSetup;
using testing::StandardOutput;
using testing::TempDir;

// Prepares, while standard output still works, a picture, a text and cipher.bmp, which carries
// HELLO. The tests then run commands that would succeed if their output could be written, so a
// failure comes from the output alone.
class LostOutput : public ::testing::Test {
protected:
    void SetUp() override {
        testing::writeBmp24(dir.path("sea.bmp"), 20, 20, testing::noisyColours(20, 20, 3));
        std::ofstream(dir.path("note.txt"), std::ios::binary) << "HELLO";
        // A fatal failure here keeps the test body from running, so no test goes on without
        // cipher.bmp.
        ASSERT_EQ(run({"hide", "sea.bmp", "note.txt", "--output", "cipher.bmp"}).exitCode, 0);
    }
    ChildResult run(const std::vector<std::string>& args, const ChildSetup& setup = {}) {
        return testing::runProgram(MIRELITH_CLI, args, {}, dir.root(), setup);
    }

    TempDir dir;
};

// hide belongs in the list although its result is a file, because it also prints a line when it
// completes.
TEST_F(LostOutput, EveryCommandThatPrintsFailsWithOneLine) {
    const std::vector<std::vector<std::string>> commands = {
        {"reveal", "cipher.bmp"},
        {"encrypt", "--key", "K", "note.txt"},
        {"decrypt", "--key", "K", "note.txt"},
        {"info", "cipher.bmp"},
        {"--help"},
        {"--version"},
        {"hide", "sea.bmp", "note.txt", "--output", "again.bmp"},
    };
    const struct {
        const char* name;
        StandardOutput output;
        int code;
    } outputs[] = {
        {"full", StandardOutput::Full, ENOSPC},
        {"closed", StandardOutput::Closed, EBADF},
        {"broken pipe, SIGPIPE ignored", StandardOutput::BrokenPipe, EPIPE},
    };
    for (const auto& output : outputs) {
        for (const auto& args : commands) {
            SCOPED_TRACE(std::string(output.name) + ": " + ::testing::PrintToString(args));
            ChildSetup setup;
            setup.output = output.output;
            // Matters for the broken pipe: with the signal at its default, the write would kill
            // the program before it could report EPIPE. The other two outputs raise no SIGPIPE.
            setup.ignoreSigpipe = true;
            const ChildResult result = run(args, setup);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.err, "mirelith-cli: standard output: " + std::string(std::strerror(output.code)) + "\n");
        }
    }
}

// With SIGPIPE left at its default the program dies of the signal, as others in a pipeline do, and
// so prints no error line and has no exit code to check.
TEST_F(LostOutput, ABrokenPipeStillEndsTheProgramBySignal) {
    ChildSetup setup;
    setup.output = StandardOutput::BrokenPipe;
    const ChildResult result = run({"reveal", "cipher.bmp"}, setup);
    EXPECT_EQ(result.signal, SIGPIPE);
    EXPECT_EQ(result.err, "");
}

} // namespace
} // namespace mirelith
