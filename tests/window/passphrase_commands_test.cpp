/*
 * Drives hiding and revealing with a passphrase over fakes and checks the files, messages and
 * state they leave. A Window joins the controller, the commands and the fakes over one
 * CommandState, and a scratch folder holds the picture and the cipher image made from it. A test
 * fills the box and the passphrase script, runs a command, then reads the outcome, the recorded
 * calls and the file. The work runs inline, so a hook can act in the middle of a command.
 */
#include "bmp_builder.h"
#include "carrier/carrier_reader.h"
#include "carrier_fixtures.h"
#include "conceal/concealing.h"
#include "fake_host.h"
#include "fake_view.h"
#include "scripted_dialogs.h"
#include "scripted_passphrases.h"
#include "seal/sealing.h"
#include "temp_dir.h"
#include "window/passphrase_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace mirelith {
namespace {

using testing::FakeHost;
using testing::FakeView;
using testing::InlineWorkThread;
using testing::readBytes;
using testing::ScriptedDialogs;
using testing::ScriptedPassphrases;
using testing::TempDir;
using Answer = ScriptedPassphrases::Answer;
using Lines = std::vector<std::string>;

constexpr seal::Limits kLeast = seal::kLeastLimits;
// Bytes of every kind a Windows-1252 box holds: lower case, a line break, and codes over 127.
const std::string kMessage = "caf\xe9 at nine\r\n\x80 4, table \xff!";

// The window's controller over recording fakes, with the passphrase commands beside it at the
// least key cost; the plaintext box is one, seen through the view and the host.
struct Window {
    Window() {
        // plaintextChanged makes the payload follow the box; without this link a revealed text
        // would leave the old payload in place.
        view.onPlaintextChange = [this] { controller.plaintextChanged(); };
    }
    // The lambda holds this, and the controller and commands refer to members, so a copy would act
    // on the first window.
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Assigned straight to the fields, with no change reported to the controller, so a test that
    // needs a payload sets strPayload itself.
    void setPlaintext(const std::string& text) { view.plaintext = host.plaintext = text; }
    Lines messages() const {
        Lines lines;
        for (const std::string& line : host.calls()) {
            if (line.rfind("message ", 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // The controller and the commands take the members before them by reference, and members are
    // built in declaration order, so these come first and commands last.
    CommandState state;
    FakeView view;
    FakeHost host;
    ScriptedDialogs dialogs;
    WindowController controller{state, view, host, dialogs};
    ScriptedPassphrases passphrases;
    InlineWorkThread thread;
    PassphraseCommands commands{controller, state, view, host, passphrases, thread, kLeast};
};

seal::SecretBytes secret(const std::string& text) {
    return std::move(seal::SecretBytes::copyOf(text).value());
}

// Gives the text, or the reason after "error: ", so one string comparison covers a passphrase that
// opens the file and one that does not.
std::string uncovered(const std::string& path, const std::string& passphrase) {
    Result<seal::SecretBytes> bytes = conceal::uncoverFile(path, secret(passphrase), kLeast);
    return bytes ? std::string(bytes->view()) : "error: " + bytes.message();
}

// The ordinary message a cipher image carries, read as Reveal reads it.
std::string revealedMessage(const std::string& path) {
    // A host and state of its own, so reading the image back adds nothing to the window's recorded
    // calls.
    FakeHost host;
    CommandState state;
    state.strCipherPath = path;
    return testing::revealOn(state, host) == CommandOutcome::Completed ? host.ciphertext : "no message";
}

void writeEightBit(const std::string& path, std::int32_t width, std::int32_t height) {
    testing::BmpFields fields;
    fields.width = width;
    fields.height = height;
    fields.bitsPerPixel = 8;
    fields.palette.assign(256, makeRgb(10, 20, 30));
    fields.pixels = testing::packRows(width, height, 8, [](std::int32_t x, std::int32_t) { return x % 256; });
    testing::writeBytes(path, testing::buildBmp(fields));
}

class PassphraseHide : public ::testing::Test {
public:
    // Writes a new picture for each test and keeps its bytes in original. The paths go straight
    // into the state, so no open step runs, and the cipher image does not exist yet.
    void SetUp() override {
        image = scratch.path("sea.bmp");
        cipher = scratch.path("seab.bmp");
        original = testing::writeBmp24(image, 120, 100, testing::noisyColours(120, 100, 3));
        w.state.strImagePath = image;
        w.state.strCipherPath = cipher;
    }

    TempDir scratch;
    std::string image;
    std::string cipher;
    std::vector<std::uint8_t> original;
    Window w;
};

TEST_F(PassphraseHide, ConcealedTakesTheBoxBytesAsTheyAre) {
    // The message has lower case and bytes over 127, so getting it back whole shows that it was
    // not taken through the upper-cased payload.
    w.setPlaintext(kMessage);
    w.passphrases.answers = {{"correct horse", PassphraseForm::Concealed}};

    EXPECT_EQ(w.commands.hide(), CommandOutcome::Completed);
    EXPECT_EQ(uncovered(cipher, "correct horse"), kMessage);
    EXPECT_EQ(uncovered(cipher, "correct hors"), "error: " + std::string(conceal::kNothingOpens));
    EXPECT_EQ(revealedMessage(cipher), "no message"); // no ordinary reader sees one
    EXPECT_EQ(w.passphrases.asked, Lines{"hide"});
    EXPECT_EQ(w.thread.runs, 1);
    EXPECT_EQ(w.host.calls(), (Lines{"load plaintext " + image, "info plaintext", "load cipher " + cipher,
                                     "message Information HIDE: HIDE COMPLETE - " + cipher}));
    EXPECT_EQ(readBytes(image), original);
    EXPECT_EQ(w.state.strCipherPath, cipher);
    EXPECT_EQ(w.view.log, Lines{});
    EXPECT_FALSE(w.controller.busy());
}

TEST_F(PassphraseHide, SealedIsHideOfTheSealedText) {
    w.setPlaintext(kMessage);
    // A marker unlike the box text: hide must neither embed it nor leave another payload behind,
    // which the end of the test checks.
    w.state.strPayload = "WHAT HIDE WOULD EMBED";
    w.passphrases.answers = {{"correct horse", PassphraseForm::Sealed}};

    EXPECT_EQ(w.commands.hide(), CommandOutcome::Completed);
    // Read as an ordinary message, then opened with seal::unseal, so the check does not lean on
    // the reveal command.
    const std::string sealed = revealedMessage(cipher);
    ASSERT_TRUE(seal::hasSealTag(sealed)) << sealed;
    EXPECT_EQ(sealed.size(), seal::sealedChars(kMessage.size()));
    Result<seal::SecretBytes> opened = seal::unseal(sealed, secret("correct horse"));
    ASSERT_TRUE(opened.isOk()) << opened.message();
    EXPECT_EQ(std::string(opened->view()), kMessage);
    // Exactly Hide's pixels for that text, count and all.
    EXPECT_EQ(readBytes(cipher),
              testing::referenceCipherFile(original, carrierHeader(static_cast<int>(sealed.size())) + sealed));
    const Lines calls = w.host.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "message Information HIDE: HIDE COMPLETE - " + cipher);
    EXPECT_EQ(w.state.strPayload, "WHAT HIDE WOULD EMBED");
    EXPECT_FALSE(w.state.commandRunning);
}

TEST_F(PassphraseHide, AFlatPictureIsSaidInTheDialog) {
    // One colour over all 12000 pixels. The warning reaches the user as the dialog's note and does
    // not stop the hide.
    testing::writeBmp24(image, 120, 100, std::vector<ColorRef>(120 * 100, makeRgb(40, 90, 200)));
    w.setPlaintext("hi");
    w.passphrases.answers = {{"pass", PassphraseForm::Concealed}};
    EXPECT_EQ(w.commands.hide(), CommandOutcome::Completed);
    EXPECT_EQ(w.passphrases.asked,
              Lines{"hide | Warning: this picture is flat; 100% of its pixels repeat their left neighbour; changes in "
                    "flat areas can be found, so a photograph hides better."});
}

struct HideRefusal {
    const char* name;
    std::function<void(PassphraseHide&)> before;
    std::string text;
    std::optional<Answer> answer; // the dialog's answer, when it is asked
    std::string message;
};

class PassphraseHideRefusals : public PassphraseHide, public ::testing::WithParamInterface<HideRefusal> {};

// Hide's checks in Hide's order, then the length for the form chosen; no file is written, and the
// dialog is asked only when what it could change is all that is left.
TEST_P(PassphraseHideRefusals, OneMessageAndNoFile) {
    const HideRefusal& c = GetParam();
    // Calling an empty std::function throws, so rows without a preparation are skipped here.
    if (c.before) {
        c.before(*this);
    }
    w.setPlaintext(c.text);
    if (c.answer) {
        w.passphrases.answers = {*c.answer};
    }
    EXPECT_EQ(w.commands.hide(), CommandOutcome::Refused);
    EXPECT_EQ(w.messages(), Lines{c.message});
    EXPECT_EQ(w.passphrases.asked.size(), c.answer ? 1u : 0u);
    // The refusal comes before the work starts, even when a passphrase was given, so no time goes
    // into a text that cannot fit.
    EXPECT_EQ(w.thread.runs, 0);
    EXPECT_FALSE(std::filesystem::exists(cipher));
    EXPECT_FALSE(w.controller.busy());
}

// The long texts sit one past a limit. 636 is over both 5 and 635, so neither form could help and
// the dialog is not asked. 6 is over 5 but within 635, so the dialog is asked and choosing
// Concealed brings the refusal. 684 is over 683 but within 2434, so there it is Sealed that is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Each, PassphraseHideRefusals,
    ::testing::Values(
        HideRefusal{"no image", [](PassphraseHide& t) { t.w.state.strImagePath.clear(); }, "hi", std::nullopt,
                    "message Warning HIDE: Image File Not Selected"},
        HideRefusal{"no text", {}, "", std::nullopt, "message Warning HIDE: Plaintext File Not Selected"},
        HideRefusal{"eight-bit picture", [](PassphraseHide& t) { writeEightBit(t.image, 120, 100); }, "hi",
                    std::nullopt, "message Error HIDE: BITMAP NOT 24 BIT"},
        // 50 x 50 conceals 5 bytes and takes 635 sealed.
        HideRefusal{"too long either way",
                    [](PassphraseHide& t) { testing::writeBmp24(t.image, 50, 50, testing::noisyColours(50, 50)); },
                    std::string(636, 'a'), std::nullopt,
                    "message Warning HIDE: TEXT FILE TO LARGE - this picture conceals at most 5 bytes, and takes "
                    "at most 635 bytes sealed"},
        HideRefusal{"too long concealed",
                    [](PassphraseHide& t) { testing::writeBmp24(t.image, 50, 50, testing::noisyColours(50, 50)); },
                    std::string(6, 'a'), Answer{"pass", PassphraseForm::Concealed},
                    "message Warning HIDE: TEXT FILE TO LARGE - this picture conceals at most 5 bytes"},
        // 400 x 300 conceals 2434 bytes; no picture takes more than 683 sealed.
        HideRefusal{"too long sealed",
                    [](PassphraseHide& t) { testing::writeBmp24(t.image, 400, 300, testing::noisyColours(400, 300)); },
                    std::string(684, 'a'), Answer{"pass", PassphraseForm::Sealed},
                    "message Warning HIDE: TEXT FILE TO LARGE - this picture takes at most 683 bytes sealed"}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in a parameter name, so "eight-bit
        // picture" becomes eight_bit_picture.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST_F(PassphraseHide, AMissingPictureIsItsFilesError) {
    // The path stays in the state while the file is gone, so this is Failed with the system's
    // reason, not the Refused of an unset path, and it comes before the passphrase is asked.
    std::filesystem::remove(image);
    w.setPlaintext("hi");
    EXPECT_EQ(w.commands.hide(), CommandOutcome::Failed);
    EXPECT_EQ(w.messages(), Lines{"message Error HIDE: " + image + ": No such file or directory"});
    EXPECT_TRUE(w.passphrases.asked.empty());
}

TEST_F(PassphraseHide, CancelChangesNothing) {
    w.setPlaintext("hi");
    w.passphrases.answers = {{std::nullopt}};
    EXPECT_EQ(w.commands.hide(), CommandOutcome::Cancelled);
    EXPECT_EQ(w.passphrases.asked, Lines{"hide"});
    EXPECT_TRUE(w.messages().empty());
    EXPECT_EQ(w.thread.runs, 0);
    // The folder's full list shows that neither the cipher image nor a partly written file was
    // left.
    EXPECT_EQ(scratch.entries(), Lines{"sea.bmp"});
}

// Exit while the key is derived: the work stops before it writes, and nobody is told.
TEST_F(PassphraseHide, TheProgramEndingDuringTheWorkWritesNothing) {
    for (PassphraseForm form : {PassphraseForm::Concealed, PassphraseForm::Sealed}) {
        SCOPED_TRACE(static_cast<int>(form));
        w.setPlaintext("hi");
        w.passphrases.answers = {{"pass", form}};
        // Set before the run, so the work's pump says stop from its first call and run reports
        // false, which the command turns into Aborted.
        w.thread.ending = true;
        EXPECT_EQ(w.commands.hide(), CommandOutcome::Aborted);
        EXPECT_TRUE(w.messages().empty());
        EXPECT_EQ(scratch.entries(), Lines{"sea.bmp"});
        EXPECT_FALSE(w.controller.busy());
    }
}

class PassphraseReveal : public PassphraseHide {
public:
    // Hides a message, then clears the recorded calls, asks and runs, so that a test sees only
    // what reveal does. The box gets "earlier text" to tell a kept text from a replaced one. A
    // failed ASSERT returns from this helper alone.
    void hideWith(const std::string& passphrase, PassphraseForm form, const std::string& text = kMessage) {
        w.setPlaintext(text);
        w.passphrases.answers = {{passphrase, form}};
        ASSERT_EQ(w.commands.hide(), CommandOutcome::Completed);
        w.host.log.clear();
        w.passphrases.asked.clear();
        w.thread.runs = 0;
        w.setPlaintext("earlier text");
        w.view.log.clear();
    }
};

// Whichever the picture holds, one passphrase opens it, with one derivation, into the plaintext
// box as Decrypt writes it; the payload follows the box.
TEST_F(PassphraseReveal, OpensEitherFormIntoThePlaintextBox) {
    for (PassphraseForm form : {PassphraseForm::Concealed, PassphraseForm::Sealed}) {
        SCOPED_TRACE(static_cast<int>(form));
        hideWith("pass", form);
        w.passphrases.answers = {{"pass"}};
        EXPECT_EQ(w.commands.reveal(), CommandOutcome::Completed);
        EXPECT_EQ(w.view.log, Lines{"plaintext " + kMessage});
        // The payload comes from the view's change hook through plaintextChanged, which
        // upper-cases ASCII letters and leaves the codes over 127 alone.
        EXPECT_EQ(w.state.strPayload, "CAF\xe9 AT NINE\r\n\x80 4, TABLE \xff!");
        EXPECT_EQ(w.passphrases.asked, Lines{"reveal"});
        EXPECT_EQ(w.thread.runs, 1);
        EXPECT_TRUE(w.messages().empty());
        EXPECT_EQ(w.host.calls().front(), "load cipher " + cipher);
    }
}

struct RevealFailure {
    const char* name;
    std::function<void(PassphraseReveal&)> before;
    std::optional<std::string> passphrase; // asked, with this answer; none: never asked
    // "@" stands for the cipher image's path, which is not known until the fixture has its folder.
    std::string message;
    CommandOutcome outcome;
};

class PassphraseRevealFailures : public PassphraseReveal, public ::testing::WithParamInterface<RevealFailure> {};

TEST_P(PassphraseRevealFailures, OneMessageAndTheBoxKeepsItsText) {
    const RevealFailure& c = GetParam();
    // Called without a test for empty, so each row needs a preparation. It must also leave
    // "earlier text" in the box, which the last check expects.
    c.before(*this);
    if (c.passphrase) {
        w.passphrases.answers = {{*c.passphrase}};
    }
    EXPECT_EQ(w.commands.reveal(), c.outcome);
    std::string message = c.message;
    if (const std::size_t at = message.find('@'); at != std::string::npos) {
        message.replace(at, 1, cipher);
    }
    EXPECT_EQ(w.messages(), Lines{message});
    EXPECT_EQ(w.passphrases.asked, c.passphrase ? Lines{"reveal"} : Lines{});
    EXPECT_EQ(w.view.log, Lines{});
    EXPECT_EQ(w.view.plaintext, "earlier text");
}

// Refused is for an unset path or a passphrase that opens nothing, Failed for a file that cannot
// be read or used. Case counts, as "Pass" does not open what "pass" hid. A sealed text gets its
// own message when it does not open, while an ordinary message gets the same answer as a wrong
// passphrase on a concealed one.
INSTANTIATE_TEST_SUITE_P(
    Each, PassphraseRevealFailures,
    ::testing::Values(
        RevealFailure{"no cipher image",
                      [](PassphraseReveal& t) {
                          t.w.setPlaintext("earlier text");
                          t.w.state.strCipherPath.clear();
                      },
                      std::nullopt, "message Warning REVEAL: BITMAP NOT SELECTED", CommandOutcome::Refused},
        RevealFailure{
            "wrong passphrase, concealed", [](PassphraseReveal& t) { t.hideWith("pass", PassphraseForm::Concealed); },
            "Pass", "message Warning REVEAL: no concealed message opens with this passphrase", CommandOutcome::Refused},
        RevealFailure{"wrong passphrase, sealed",
                      [](PassphraseReveal& t) { t.hideWith("pass", PassphraseForm::Sealed); }, "Pass",
                      "message Warning REVEAL: wrong passphrase, or the message was changed", CommandOutcome::Refused},
        RevealFailure{"an ordinary message",
                      [](PassphraseReveal& t) {
                          t.w.setPlaintext("hi");
                          // The controller's own hide embeds the payload, and plain assignment to
                          // the box does not make one, so it is set by hand.
                          t.w.state.strPayload = "HI";
                          ASSERT_EQ(t.w.controller.hide(), CommandOutcome::Completed);
                          t.w.host.log.clear();
                          t.w.setPlaintext("earlier text");
                          t.w.view.log.clear();
                      },
                      "pass", "message Warning REVEAL: no concealed message opens with this passphrase",
                      CommandOutcome::Refused},
        RevealFailure{"a picture no concealed message fits",
                      [](PassphraseReveal& t) {
                          t.w.setPlaintext("earlier text");
                          writeEightBit(t.cipher, 50, 50);
                      },
                      std::nullopt, "message Error REVEAL: @: a concealed message needs an uncompressed 24-bit picture",
                      CommandOutcome::Failed},
        RevealFailure{"no file", [](PassphraseReveal& t) { t.w.setPlaintext("earlier text"); }, std::nullopt,
                      "message Error REVEAL: @: No such file or directory", CommandOutcome::Failed}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name) {
            // isalnum is undefined for negative char values, hence the cast. "wrong passphrase,
            // sealed" becomes wrong_passphrase__sealed, with one underscore each for comma and
            // space.
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST_F(PassphraseReveal, CancelChangesNothing) {
    hideWith("pass", PassphraseForm::Concealed);
    w.passphrases.answers = {{std::nullopt}};
    EXPECT_EQ(w.commands.reveal(), CommandOutcome::Cancelled);
    EXPECT_EQ(w.view.log, Lines{});
    EXPECT_EQ(w.host.calls(), Lines{}); // the Cipher Image box too
    EXPECT_EQ(w.thread.runs, 0);
}

// While the key is derived the window answers, but no step starts; afterwards they all do.
TEST_F(PassphraseHide, NoStepStartsWhileTheKeyIsDerived) {
    // Each step would leave a trace if it were let through: another ask, a file dialog, a write to
    // the view, a host message or a changed path.
    const std::pair<const char*, std::function<void(Window&)>> steps[] = {
        {"Hide", [](Window& win) { win.controller.hide(); }},
        {"Reveal", [](Window& win) { win.controller.reveal(); }},
        {"Encrypt", [](Window& win) { win.controller.encrypt(); }},
        {"Open Image File", [](Window& win) { win.controller.openImageFile(); }},
        {"Open Cipher Image", [](Window& win) { win.controller.openCipherPath("/elsewhere.bmp"); }},
        {"Hide with Passphrase", [](Window& win) { win.commands.hide(); }},
        {"Reveal with Passphrase", [](Window& win) { win.commands.reveal(); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        // Removed so that the file read at the end is the one this pass wrote.
        std::filesystem::remove(cipher);
        w.setPlaintext("hi");
        w.view.key = "zebra";
        w.passphrases.answers = {{"pass", PassphraseForm::Concealed}};
        w.passphrases.asked.clear();
        w.dialogs.choices.clear();
        w.host.log.clear();
        w.view.log.clear();
        bool busyThen = false;
        // step is copied by an init-capture, since a structured binding cannot be captured like an
        // ordinary variable before C++20.
        w.thread.during = [&, step = step] {
            busyThen = w.controller.busy();
            step(w);
        };
        EXPECT_EQ(w.commands.hide(), CommandOutcome::Completed);
        // The hook refers to busyThen, which ends with this pass, so the hook must not outlive it.
        w.thread.during = {};
        EXPECT_TRUE(busyThen);
        EXPECT_EQ(w.passphrases.asked, Lines{"hide"});
        EXPECT_TRUE(w.dialogs.choices.empty());
        EXPECT_EQ(w.view.log, Lines{});
        EXPECT_EQ(w.messages(), Lines{"message Information HIDE: HIDE COMPLETE - " + cipher});
        EXPECT_EQ(w.state.strImagePath, image);
        EXPECT_EQ(w.state.strCipherPath, cipher);
        EXPECT_EQ(uncovered(cipher, "pass"), "hi");
    }
}

// Two limits hold sealedRoom down: the longest text sealing takes, which the largest picture here
// reaches, and the characters the picture holds. At 40 x 40, 383 bytes fill the room exactly and
// 384 would need two characters more.
TEST(SealedRoom, TheLongestTextWhoseSealedFormFits) {
    EXPECT_EQ(sealedRoom(120, 100), seal::kMaxPlainBytes);
    EXPECT_EQ(sealedRoom(12, 12), 0u); // 47 characters hold no sealed text
    // 40 x 40 holds 593 characters: a sealed text of 383 bytes has 593, of 384 has 595.
    EXPECT_EQ(seal::sealedChars(383), 593u);
    EXPECT_EQ(sealedRoom(40, 40), 383u);
}

} // namespace
} // namespace mirelith
