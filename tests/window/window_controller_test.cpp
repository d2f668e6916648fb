/*
 * Checks what the window controller's open, cipher and command steps do to the shared
 * CommandState, the view and the dialogs. Each case builds a new Window over fakes, sets the
 * fields a step reads, runs the step and compares the logs and the state. Tables hold the cases,
 * with "@" for a scratch folder whose name is known only at run time. The last part crosses ways
 * of being busy with steps: a hook fires in the middle of one step, tries another, and compares
 * snapshots from before and after to show that nothing changed.
 */
#include "carrier_fixtures.h"
#include "fake_host.h"
#include "fake_view.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"
#include "window/window_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>

namespace mirelith {
namespace {

using testing::FakeHost;
using testing::FakeView;
using testing::readBytes;
using testing::ScriptedDialogs;
using testing::TempDir;
using Lines = std::vector<std::string>;

// The alphabet the key "zebra" gives: its letters first, then the unused ones in order. A plain
// letter maps by position, so A becomes Z, B becomes E and T, the twentieth, becomes S.
constexpr const char* kZebra = "ZEBRACDFGHIJKLMNOPQSTUVWXY";

// The controller as the window holds it, over recording fakes: the view, Hide and Reveal's host
// and the dialogs. The plaintext box's change reaches the controller, as the window connects it.
struct Window {
    Window() {
        view.onPlaintextChange = [this] { controller.plaintextChanged(); };
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    CommandState state;
    FakeView view;
    FakeHost host;
    ScriptedDialogs dialogs;
    WindowController controller{state, view, host, dialogs};
};

// Every "@" in text stands for the scratch folder.
std::string inScratch(const TempDir& scratch, std::string text) {
    for (std::size_t found = text.find('@'); found != std::string::npos; found = text.find('@', found + 1)) {
        text.replace(found, 1, scratch.root());
    }
    return text;
}

Lines inScratch(const TempDir& scratch, Lines lines) {
    for (std::string& line : lines) {
        line = inScratch(scratch, line);
    }
    return lines;
}

// Joins each file dialog's title, initial name and filter into one line in the form of kAskText
// and the constants beside it, so the number and order of dialogs are compared too.
Lines asked(const ScriptedDialogs& dialogs) {
    Lines lines;
    for (const ScriptedDialogs::Choice& choice : dialogs.choices) {
        lines.push_back(choice.title + " | " + choice.initialName + " | " + choice.filter);
    }
    return lines;
}

TEST(WindowControllerStart, EmptiesThePathsPayloadKeyAlphabetAndBits) {
    Window w;
    // Each field checked below gets a value first, so an empty one afterwards is start's doing.
    w.state.strImagePath = "/pics/sea.bmp";
    w.state.strCipherPath = "/pics/seab.bmp";
    w.state.strPayload = "HI";
    w.state.strKeyAlphabet = kZebra;
    w.state.intBits.fill(1);
    w.controller.start();
    EXPECT_EQ(w.state.strImagePath, "");
    EXPECT_EQ(w.state.strCipherPath, "");
    EXPECT_EQ(w.state.strPayload, "");
    EXPECT_EQ(w.state.strKeyAlphabet, "");
    // Every slot was 1, so the count of zeros shows how many start has reset.
    EXPECT_EQ(std::count(w.state.intBits.begin(), w.state.intBits.end(), 0), carrier::kBufferSlots);
    EXPECT_EQ(w.view.log, Lines{});
}

TEST(WindowControllerPlaintextChanged, ThePayloadIsTheBoxUpperCasedInAsciiOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"attack at dawn", "ATTACK AT DAWN"},
        {"Two\r\nlines, 42!", "TWO\r\nLINES, 42!"},
        {"caf\xe9 \xff", "CAF\xe9 \xff"}, // Windows-1252 letters stay as they are
    };
    for (const auto& [box, payload] : cases) {
        SCOPED_TRACE(box);
        Window w;
        // An earlier payload shows that the box replaces it even when the box is empty.
        w.state.strPayload = "EARLIER";
        w.view.plaintext = box;
        w.controller.plaintextChanged();
        EXPECT_EQ(w.state.strPayload, payload);
        // The box is not written back: it keeps its case, and only the payload is upper-cased.
        EXPECT_EQ(w.view.log, Lines{});
    }
}

// The menu steps ask the file dialog for a path; the path steps are handed one and ask nothing.
// Past that point both kinds are expected to behave alike, which the rows given for both check.
enum class OpenStep { PlaintextMenu, ImageMenu, CipherMenu, PlaintextPath, ImagePath, CipherPath };

struct OpenCase {
    const char* name;
    OpenStep step;
    std::string chosen; // the dialog's answer, or the path handed over; "@" is the scratch folder
    bool loadFails;
    // From here on the fields are expectations: the dialogs asked, the view's log and three state
    // fields after the step. "@" is replaced in the view lines and the paths, but not in asked or
    // payload.
    Lines asked;
    Lines view;
    std::string imagePath;
    std::string cipherPath;
    std::string payload;
};

const char* const kAskText = "Open Plaintext File | *.txt | .txt";
const char* const kAskImage = "Open Image File | *.bmp | .bmp";
const char* const kAskCipher = "Open Mirelith File | *.bmp | .bmp";
// Values that no step here would produce, so a field that still holds one was left alone.
const char* const kEarlierImage = "/earlier/sea.bmp";
const char* const kEarlierCipher = "/earlier/other.bmp";
const char* const kEarlierPayload = "EARLIER";

// Each open step as the user ends its dialog, on a window that had a picture of each box, a
// cipher image of its own choosing and a payload.
TEST(WindowControllerOpen, EachStepByHowItsChoiceEnds) {
    // The box is written twice: emptied first, then filled once the file is read. A missing file
    // stops after the first write, and the message follows.
    const Lines textLoaded = {"plaintext ", "plaintext Dear Ann\r\nhi"};
    const Lines textMissing = {"plaintext ",
                               "message Error Open Plaintext File: @/missing.txt: No such file or directory"};
    const Lines imageFailed = {"load plaintext @/sea.bmp", "message Error Open Image File: @/sea.bmp: not a BMP file"};
    const Lines cipherFailed = {"load cipher @/seab.bmp",
                                "message Error Open Mirelith File: @/seab.bmp: not a BMP file"};
    // An empty answer and one that still holds the wildcard both count as a cancel. A cancelled
    // text choice leaves the state alone, a cancelled image choice clears the image path, and a
    // cancelled cipher choice clears the cipher path. A chosen image also sets the cipher path to
    // its own name with a "b" before the extension, so sea.bmp gives seab.bmp in place of the
    // earlier cipher image. Opening a cipher image leaves the image path as it was.
    const OpenCase cases[] = {
        {"text cancelled",
         OpenStep::PlaintextMenu,
         "",
         false,
         {kAskText},
         {},
         kEarlierImage,
         kEarlierCipher,
         kEarlierPayload},
        {"text wildcard untouched",
         OpenStep::PlaintextMenu,
         "@/*.txt",
         false,
         {kAskText},
         {},
         kEarlierImage,
         kEarlierCipher,
         kEarlierPayload},
        {"text chosen",
         OpenStep::PlaintextMenu,
         "@/note.txt",
         false,
         {kAskText},
         textLoaded,
         kEarlierImage,
         kEarlierCipher,
         "DEAR ANN\r\nHI"},
        // The box is emptied before the read, and its change empties the payload.
        {"text unreadable",
         OpenStep::PlaintextMenu,
         "@/missing.txt",
         false,
         {kAskText},
         textMissing,
         kEarlierImage,
         kEarlierCipher,
         ""},
        {"text by path",
         OpenStep::PlaintextPath,
         "@/note.txt",
         false,
         {},
         textLoaded,
         kEarlierImage,
         kEarlierCipher,
         "DEAR ANN\r\nHI"},

        // A cancelled image choice forgets the image, but not the cipher image.
        {"image cancelled", OpenStep::ImageMenu, "", false, {kAskImage}, {}, "", kEarlierCipher, kEarlierPayload},
        {"image wildcard untouched",
         OpenStep::ImageMenu,
         "@/*.bmp",
         false,
         {kAskImage},
         {},
         "",
         kEarlierCipher,
         kEarlierPayload},
        {"image bare wildcard",
         OpenStep::ImageMenu,
         "*.bmp",
         false,
         {kAskImage},
         {},
         "",
         kEarlierCipher,
         kEarlierPayload},
        {"image chosen",
         OpenStep::ImageMenu,
         "@/sea.bmp",
         false,
         {kAskImage},
         {"load plaintext @/sea.bmp"},
         "@/sea.bmp",
         "@/seab.bmp",
         kEarlierPayload},
        // Both paths are set before the load, so they stay set when it fails.
        {"image fails to load",
         OpenStep::ImageMenu,
         "@/sea.bmp",
         true,
         {kAskImage},
         imageFailed,
         "@/sea.bmp",
         "@/seab.bmp",
         kEarlierPayload},
        {"image by path fails to load",
         OpenStep::ImagePath,
         "@/sea.bmp",
         true,
         {},
         imageFailed,
         "@/sea.bmp",
         "@/seab.bmp",
         kEarlierPayload},

        {"cipher cancelled", OpenStep::CipherMenu, "", false, {kAskCipher}, {}, kEarlierImage, "", kEarlierPayload},
        {"cipher wildcard untouched",
         OpenStep::CipherMenu,
         "@/*.bmp",
         false,
         {kAskCipher},
         {},
         kEarlierImage,
         "",
         kEarlierPayload},
        {"cipher chosen",
         OpenStep::CipherMenu,
         "@/seab.bmp",
         false,
         {kAskCipher},
         {"load cipher @/seab.bmp"},
         kEarlierImage,
         "@/seab.bmp",
         kEarlierPayload},
        {"cipher fails to load",
         OpenStep::CipherMenu,
         "@/seab.bmp",
         true,
         {kAskCipher},
         cipherFailed,
         kEarlierImage,
         "@/seab.bmp",
         kEarlierPayload},
        {"cipher by path",
         OpenStep::CipherPath,
         "@/seab.bmp",
         false,
         {},
         {"load cipher @/seab.bmp"},
         kEarlierImage,
         "@/seab.bmp",
         kEarlierPayload},
    };
    TempDir scratch;
    // Binary mode keeps the line break's two characters as written. The temporary stream closes at
    // the end of the statement, so the file is complete before the first case reads it.
    std::ofstream(scratch.path("note.txt"), std::ios::binary) << "Dear Ann\r\nhi";
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.state.strImagePath = kEarlierImage;
        w.state.strCipherPath = kEarlierCipher;
        w.state.strPayload = kEarlierPayload;
        // The paths as the load finds them: set already, whether or not it succeeds.
        std::optional<std::pair<std::string, std::string>> pathsAtLoad;
        // Runs as the picture load: notes the paths held at that moment, then succeeds or fails as
        // the row says. A text step or a cancelled choice loads no picture, and pathsAtLoad stays
        // empty.
        w.view.onLoad = [&](PictureBox, const std::string& path) {
            pathsAtLoad.emplace(w.state.strImagePath, w.state.strCipherPath);
            return c.loadFails ? Status(pathError(path, "not a BMP file", ErrorKind::Format)) : Status{};
        };
        const std::string chosen = inScratch(scratch, c.chosen);
        // Scripted for the path steps too; were one of them to open a dialog, the check of the
        // asked lines would show it.
        w.dialogs.answers = {chosen};
        switch (c.step) {
        case OpenStep::PlaintextMenu:
            w.controller.openPlaintextFile();
            break;
        case OpenStep::ImageMenu:
            w.controller.openImageFile();
            break;
        case OpenStep::CipherMenu:
            w.controller.openCipherImage();
            break;
        case OpenStep::PlaintextPath:
            w.controller.openPlaintextPath(chosen);
            break;
        case OpenStep::ImagePath:
            w.controller.openImagePath(chosen);
            break;
        case OpenStep::CipherPath:
            w.controller.openCipherPath(chosen);
            break;
        }
        EXPECT_EQ(asked(w.dialogs), c.asked);
        EXPECT_EQ(w.view.log, inScratch(scratch, c.view));
        EXPECT_EQ(w.state.strImagePath, inScratch(scratch, c.imagePath));
        EXPECT_EQ(w.state.strCipherPath, inScratch(scratch, c.cipherPath));
        EXPECT_EQ(w.state.strPayload, c.payload);
        if (pathsAtLoad) {
            EXPECT_EQ(pathsAtLoad->first, w.state.strImagePath);
            EXPECT_EQ(pathsAtLoad->second, w.state.strCipherPath);
        }
        EXPECT_EQ(w.host.log, Lines{}) << "only Hide and Reveal use the host";
        EXPECT_FALSE(w.controller.busy());
    }
}

struct CipherStepCase {
    const char* name;
    bool encrypt;
    std::string key;
    std::string text; // in the plaintext box for Encrypt, the ciphertext box for Decrypt
    Lines view;
    std::string payload;
    std::string keyAlphabet;
};

TEST(WindowControllerCipher, EncryptAndDecryptThroughTheKeyAlphabet) {
    const std::string plainAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // With "zebra", "attack" becomes ZSSZBI: A to Z, T to S, C to B and K to I, while spaces stay.
    // With no key the alphabet is the plain one, so encrypting only upper-cases, and digits and
    // punctuation pass through. The full alphabet as key gives itself back, since its 26 letters
    // are all different and already in order. Decrypting puts lower case in the box, though the
    // payload made from it is upper case.
    const CipherStepCase cases[] = {
        // The payload becomes the ciphertext; the plaintext box keeps the text.
        {"encrypt",
         true,
         "zebra",
         "attack at dawn",
         {std::string("key ") + kZebra, "ciphertext ZSSZBI ZS RZVL"},
         "ZSSZBI ZS RZVL",
         kZebra},
        {"encrypt with no key",
         true,
         "",
         "Hello, World 42!",
         {"key " + plainAlphabet, "ciphertext HELLO, WORLD 42!"},
         "HELLO, WORLD 42!",
         plainAlphabet},
        // The key box already holding the alphabet builds the same one.
        {"encrypt with the alphabet as key",
         true,
         kZebra,
         "attack at dawn",
         {std::string("key ") + kZebra, "ciphertext ZSSZBI ZS RZVL"},
         "ZSSZBI ZS RZVL",
         kZebra},
        // The plaintext box takes the result, and its change makes the payload.
        {"decrypt",
         false,
         "zebra",
         "ZSSZBI ZS RZVL",
         {std::string("key ") + kZebra, "plaintext attack at dawn"},
         "ATTACK AT DAWN",
         kZebra},
    };
    for (const CipherStepCase& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.state.strPayload = kEarlierPayload;
        w.view.key = c.key;
        (c.encrypt ? w.view.plaintext : w.view.ciphertext) = c.text;
        if (c.encrypt) {
            w.controller.encrypt();
        } else {
            w.controller.decrypt();
        }
        EXPECT_EQ(w.view.log, c.view);
        EXPECT_EQ(w.state.strPayload, c.payload);
        EXPECT_EQ(w.state.strKeyAlphabet, c.keyAlphabet);
        EXPECT_EQ(w.host.log, Lines{});
        EXPECT_TRUE(w.dialogs.messages.empty() && w.dialogs.choices.empty());
    }
}

// Hide embeds the payload Encrypt left, in the image the open step chose, and Reveal reads it
// back from the cipher image beside it; both reach the window through the host alone.
TEST(WindowControllerCommands, HideAndRevealRunOnTheStateThroughTheHost) {
    TempDir scratch;
    const std::string image = scratch.path("sea.bmp");
    const std::string cipher = scratch.path("seab.bmp");
    const std::vector<std::uint8_t> original = testing::writeBmp24(image, 20, 20, testing::noisyColours(20, 20));
    Window w;
    w.controller.openImagePath(image);
    w.view.plaintext = w.host.plaintext = "attack at dawn"; // one box, seen through both
    w.view.key = "zebra";
    w.controller.encrypt();
    // Drops what the open step and Encrypt wrote, so the empty log at the end is about hide and
    // reveal alone.
    w.view.log.clear();

    EXPECT_EQ(w.controller.hide(), CommandOutcome::Completed);
    // Seven characters of header, then the payload: 0014 is its length, as ZSSZBI ZS RZVL has 6 +
    // 1 + 2 + 1 + 4 = 14 characters with its spaces.
    const std::string stream = "ScB0014ZSSZBI ZS RZVL";
    EXPECT_EQ(readBytes(cipher), testing::referenceCipherFile(original, stream));
    const std::vector<int> bits = testing::streamBitsOf(stream);
    // Compares only as many slots as the stream has bits; what the rest of the buffer holds is not
    // checked.
    EXPECT_TRUE(std::equal(bits.begin(), bits.end(), w.state.intBits.begin()));
    const Lines hidden = w.host.calls();
    ASSERT_FALSE(hidden.empty());
    EXPECT_EQ(hidden.front(), "load plaintext " + image);
    EXPECT_EQ(hidden.back(), "message Information HIDE: HIDE COMPLETE - " + cipher);
    EXPECT_EQ(w.state.strImagePath, image);
    EXPECT_EQ(w.state.strCipherPath, cipher);

    w.host.log.clear();
    // Hide left the same bits there, so without this the check after reveal would pass even if
    // reveal stored none.
    w.state.intBits.fill(0);
    EXPECT_EQ(w.controller.reveal(), CommandOutcome::Completed);
    EXPECT_EQ(w.host.calls().front(), "load cipher " + cipher);
    EXPECT_EQ(w.host.ciphertext, "ZSSZBI ZS RZVL");
    EXPECT_TRUE(std::equal(bits.begin(), bits.end(), w.state.intBits.begin()));

    EXPECT_EQ(w.view.log, Lines{});
    EXPECT_TRUE(w.dialogs.messages.empty());
    EXPECT_FALSE(w.controller.busy());
    EXPECT_FALSE(w.state.commandRunning);
}

struct RefusalCase {
    const char* name;
    std::function<void(WindowController&)> before;
    bool hide;
    std::string message;
};

// A cancelled choice forgets its path, so the command finds none.
TEST(WindowControllerCommands, ACommandWithoutItsPathIsRefusedByTheCommand) {
    const RefusalCase cases[] = {
        {"hide before any image", [](WindowController&) {}, true, "message Warning HIDE: Image File Not Selected"},
        {"hide after a cancelled image choice",
         [](WindowController& c) {
             // The first call sets the path; the second, with an empty script, is answered as
             // cancelled and clears it, so there was a path to lose.
             c.openImagePath("/pics/sea.bmp");
             c.openImageFile();
         },
         true, "message Warning HIDE: Image File Not Selected"},
        {"reveal before any cipher image", [](WindowController&) {}, false,
         "message Warning REVEAL: BITMAP NOT SELECTED"},
        {"reveal after a cancelled cipher choice",
         [](WindowController& c) {
             c.openCipherPath("/pics/seab.bmp");
             c.openCipherImage();
         },
         false, "message Warning REVEAL: BITMAP NOT SELECTED"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        // Text and payload are in place, so the missing path is the only reason left to refuse.
        w.host.plaintext = "hi";
        w.state.strPayload = "HI";
        c.before(w.controller);
        EXPECT_EQ(c.hide ? w.controller.hide() : w.controller.reveal(), CommandOutcome::Refused);
        EXPECT_EQ(w.host.calls(), Lines{c.message});
    }
}

// Everything a step could change, to tell that a step turned away changed nothing.
struct Seen {
    // A copy, not a reference, since it is compared after another step has had its chance to
    // change the state.
    CommandState state;
    Lines view;
    Lines host;
    std::size_t choices;
    std::size_t messages;
};

Seen seen(const Window& w) {
    return {w.state, w.view.log, w.host.calls(), w.dialogs.choices.size(), w.dialogs.messages.size()};
}

void expectSame(const Seen& before, const Seen& after) {
    EXPECT_EQ(after.state.strImagePath, before.state.strImagePath);
    EXPECT_EQ(after.state.strCipherPath, before.state.strCipherPath);
    EXPECT_EQ(after.state.strPayload, before.state.strPayload);
    EXPECT_EQ(after.state.strKeyAlphabet, before.state.strKeyAlphabet);
    EXPECT_TRUE(after.state.intBits == before.state.intBits);
    EXPECT_EQ(after.view, before.view);
    EXPECT_EQ(after.host, before.host);
    EXPECT_EQ(after.choices, before.choices);
    EXPECT_EQ(after.messages, before.messages);
}

// Every step but the plaintext box's change; hide and reveal give their outcome.
using StepRun = std::function<std::optional<CommandOutcome>(WindowController&, const TempDir&)>;

struct Step {
    const char* name;
    StepRun run;
};

// A step that gives no outcome.
StepRun quiet(const std::function<void(WindowController&, const TempDir&)>& step) {
    // step is captured by copy, because the function passed in is a temporary that is gone once
    // kSteps is built.
    return [step](WindowController& c, const TempDir& scratch) -> std::optional<CommandOutcome> {
        step(c, scratch);
        return std::nullopt;
    };
}

// Each entry is tried against each busy source. The test writes note.txt but not other.bmp; that
// is enough, since a step has to be turned away before it reaches the file, and the paths differ
// from those the window holds.
const Step kSteps[] = {
    {"open plaintext file", quiet([](WindowController& c, const TempDir&) { c.openPlaintextFile(); })},
    {"open image file", quiet([](WindowController& c, const TempDir&) { c.openImageFile(); })},
    {"open cipher image", quiet([](WindowController& c, const TempDir&) { c.openCipherImage(); })},
    {"open plaintext path",
     quiet([](WindowController& c, const TempDir& s) { c.openPlaintextPath(s.path("note.txt")); })},
    {"open image path", quiet([](WindowController& c, const TempDir& s) { c.openImagePath(s.path("other.bmp")); })},
    {"open cipher path", quiet([](WindowController& c, const TempDir& s) { c.openCipherPath(s.path("other.bmp")); })},
    {"encrypt", quiet([](WindowController& c, const TempDir&) { c.encrypt(); })},
    {"decrypt", quiet([](WindowController& c, const TempDir&) { c.decrypt(); })},
    {"hide", [](WindowController& c, const TempDir&) { return std::optional(c.hide()); }},
    {"reveal", [](WindowController& c, const TempDir&) { return std::optional(c.reveal()); }},
};

// How the window comes to be busy; attempt runs once while it is.
struct BusySource {
    const char* name;
    // Must call attempt while the window is busy and have ended the busy step on return, as the
    // test checks both afterwards.
    std::function<void(Window&, const TempDir&, const std::function<void()>& attempt)> whileBusy;
};

// GoogleTest finds this by name to print a parameter; without it a failure would show the struct's
// raw bytes.
void PrintTo(const BusySource& source, std::ostream* out) {
    *out << source.name;
}

class WindowControllerBusy : public ::testing::TestWithParam<BusySource> {};

// While one step is under way, with events let through, no other step starts; once it ends,
// the window is free again.
TEST_P(WindowControllerBusy, NoStepStartsWhileAnotherIsUnderWay) {
    TempDir scratch;
    std::ofstream(scratch.path("note.txt"), std::ios::binary) << "other text";
    testing::writeBmp24(scratch.path("sea.bmp"), 20, 20, testing::noisyColours(20, 20));
    // Four sources by ten steps make 40 pairs, each with a new window, so no pair sees the state
    // another left.
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        Window w;
        // Enough that each step, were it let through, would change something.
        w.state.strImagePath = scratch.path("sea.bmp");
        w.state.strCipherPath = scratch.path("seab.bmp");
        w.state.strPayload = "HI";
        w.host.plaintext = w.view.plaintext = "hi";
        w.view.ciphertext = "zz";
        w.view.key = "zebra";
        bool attempted = false;
        GetParam().whileBusy(w, scratch, [&] {
            // A hook may fire more than once, and a step let through could fire it again from
            // inside. Setting the flag before the step runs limits it to one attempt and ends a
            // nested call at once.
            if (attempted) {
                return;
            }
            attempted = true;
            EXPECT_TRUE(w.controller.busy());
            // Taken inside the hook, so what the outer step has changed by then is in both
            // snapshots and only the attempted step can make them differ.
            const Seen before = seen(w);
            const std::optional<CommandOutcome> outcome = step.run(w.controller, scratch);
            if (outcome) {
                EXPECT_EQ(*outcome, CommandOutcome::Aborted);
            }
            expectSame(before, seen(w));
        });
        // Without this, a source whose hook never ran would pass with nothing tested.
        EXPECT_TRUE(attempted);
        EXPECT_FALSE(w.controller.busy());
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, WindowControllerBusy,
                         ::testing::Values(
                             // Hide or Reveal under way, their flag up.
                             BusySource{"CommandRunning",
                                        [](Window& w, const TempDir&, const std::function<void()>& attempt) {
                                            // No command runs here; the flag alone must be enough
                                            // to make busy() true. This source has to lower it
                                            // again, or the last check would fail.
                                            w.state.commandRunning = true;
                                            attempt();
                                            w.state.commandRunning = false;
                                        }},
                             BusySource{"FileDialogOpen",
                                        [](Window& w, const TempDir&, const std::function<void()>& attempt) {
                                            // The hook runs after the choice is recorded and
                                            // before it is answered, so the attempt falls while
                                            // the dialog is open. No answer is scripted, so the
                                            // choice ends as a cancel.
                                            w.dialogs.onChoice = attempt;
                                            w.controller.openImageFile();
                                        }},
                             BusySource{"PictureLoading",
                                        [](Window& w, const TempDir& scratch, const std::function<void()>& attempt) {
                                            // attempt is captured by reference, which holds
                                            // because the load runs inside openCipherPath, before
                                            // this function returns. Success is returned so that
                                            // the step ends normally.
                                            w.view.onLoad = [&](PictureBox, const std::string&) {
                                                attempt();
                                                return Status{};
                                            };
                                            w.controller.openCipherPath(scratch.path("seab.bmp"));
                                        }},
                             BusySource{"HidePumping",
                                        [](Window& w, const TempDir&, const std::function<void()>& attempt) {
                                            // Fires as the hide pumps and returns true to let it
                                            // go on, so the hide must still complete after the
                                            // attempt made inside it.
                                            w.host.onPump = [&] {
                                                attempt();
                                                return true;
                                            };
                                            EXPECT_EQ(w.controller.hide(), CommandOutcome::Completed);
                                        }}),
                         [](const ::testing::TestParamInfo<BusySource>& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirelith
