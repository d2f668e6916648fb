// Awkward names — spaces, non-ASCII bytes, a leading dash — as the output path, the text file and
// a folder on the way, and in the messages that name them.
#include "carrier_fixtures.h"
#include "child_process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mirelith {
namespace {

using testing::ChildResult;
using testing::TempDir;

// Runs in the test's directory, so the relative paths in the arguments reach the program exactly
// as the cases spell them.
ChildResult cli(const TempDir& dir, const std::vector<std::string>& args, const std::string& input = {}) {
    return testing::runProgram(MIRELITH_CLI, args, input, dir.root());
}

// Each case hides a text, checks the path that is reported and then reveals from that path, which
// proves that the image really is there. Without --output the name comes from the picture's:
// sea.bmp gives seab.bmp in the same folder, while the three-character name -.b gives just b.bmp.
TEST(AwkwardPaths, OutputAndTextPathsOfEveryKind) {
    struct Case {
        const char* name;
        std::vector<std::string> args; // after "hide"
        std::string written;           // the cipher image's path
    };
    const std::string folder = "dossier \xc3\xa9t\xc3\xa9";
    const Case cases[] = {
        {"output_with_space_in_folder",
         {"sea.bmp", "note.txt", "--output", folder + "/out put.bmp"},
         folder + "/out put.bmp"},
        {"output_with_leading_dash", {"sea.bmp", "note.txt", "--output", "-out.bmp"}, "-out.bmp"},
        {"output_named_dash", {"sea.bmp", "note.txt", "--output", "./-"}, "./-"},
        {"output_with_equals_form",
         {"sea.bmp", "note.txt", "--output=-caf\xc3\xa9 \xe2\x98\x95.bmp"},
         "-caf\xc3\xa9 \xe2\x98\x95.bmp"},
        {"text_with_leading_dash", {"sea.bmp", "--", "-note \xc3\xa9.txt"}, "seab.bmp"},
        {"image_in_awkward_folder", {"--", folder + "/-sea.bmp", "note.txt"}, folder + "/-seab.bmp"},
        {"short_name_keeps_only_b", {"--", "-.b", "note.txt"}, "b.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The folder has to exist beforehand, since hide does not create the folders of its output
        // path.
        std::filesystem::create_directory(dir.path(folder));
        // Every picture and text is made for every case, so the cases differ in their arguments
        // alone.
        for (const std::string& image : std::vector<std::string>{"sea.bmp", folder + "/-sea.bmp", "-.b"}) {
            testing::writeBmp24(dir.path(image), 20, 20, testing::noisyColours(20, 20, 2));
        }
        for (const char* text : {"note.txt", "-note \xc3\xa9.txt"}) {
            testing::writeBytes(dir.path(text), {'o', 'd', 'd'});
        }
        std::vector<std::string> args = {"hide"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ChildResult hidden = cli(dir, args);
        EXPECT_EQ(hidden.exitCode, 0) << hidden.err;
        EXPECT_EQ(hidden.out, "HIDE COMPLETE - " + c.written + "\n");
        // The -- is needed because some of the written paths begin with a dash and would otherwise
        // be read as options. The text was odd in lower case; revealed without a key it comes back
        // in capitals.
        EXPECT_EQ(cli(dir, {"reveal", "--", c.written}).out, "ODD");
    }
}

TEST(AwkwardPaths, MessagesNameThePathAsGiven) {
    // One directory serves all the cases, since each of them must fail without writing; the check
    // at the end covers them together.
    TempDir dir;
    const std::string image = "-caf\xc3\xa9 sea.bmp";
    testing::writeBmp24(dir.path(image), 20, 20, testing::noisyColours(20, 20, 2));
    // The picture's own name begins with a dash, so it stands after --, and --output has to come
    // before that to count as an option. A lone - takes the text from standard input. The last
    // case fails over what the picture holds, and its message names no path.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"hide", "--", "-missing \xc3\xa9.bmp", "-"}, "-missing \xc3\xa9.bmp: No such file or directory"},
        {{"hide", "--output", "no folder/x \xe2\x98\x95.bmp", "--", image, "-"},
         "no folder/x \xe2\x98\x95.bmp: No such file or directory"},
        {{"hide", "--", image, "-no text.txt"}, "-no text.txt: No such file or directory"},
        {{"reveal", "--", image}, "BITMAP DOES NOT CONTAIN MESSAGE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const ChildResult result = cli(dir, c.args, "text");
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "mirelith-cli: " + c.error + "\n");
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{image}) << "nothing written";
}

} // namespace
} // namespace mirelith
