/*
 * Splits the program's arguments between Qt and the window, and turns the window's share into an
 * action, a text and a list of files. parseCommandLine first picks out Qt's options and their
 * values by hand, then gives the rest to a QCommandLineParser built from kOptions. Words pass
 * through that parser as Latin-1, by fromBytes and back by toBytes, so file names keep their
 * bytes. HeldMessages works apart from the parsing: after hold() it gathers messages in kept_, and
 * release() posts them as one while forget() drops them.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <string_view>

namespace mirelith::app {
namespace {

// The description is kept untranslated here; Options looks it up in the "main" context when it
// builds the parser.
struct OptionText {
    WindowOption option;
    const char* description;
};

// --help and --version as Qt's own would be, less the --help-all that comes with those: the window
// passes few of Qt's options on, and lists none.
constexpr OptionText kOptions[] = {
    {{"--help", "-h", nullptr, false}, "Displays help on commandline options."},
    {{"--version", "-v", nullptr, false}, "Displays version information."},
    {{"--cipher", nullptr, "FILE", true}, "Open FILE as File > Open Cipher Image would: Reveal reads it."},
};
// Positions in kOptions, and equally in Options::options, which is filled in the same order.
// Reordering the table means changing these too.
constexpr std::size_t kHelp = 0;
constexpr std::size_t kVersion = 1;
constexpr std::size_t kCipher = 2;

// The table without its descriptions, in static storage so that the span from windowOptions()
// stays valid. An option added to kOptions must be added here as well.
constexpr WindowOption kWindowOptions[] = {kOptions[kHelp].option, kOptions[kVersion].option, kOptions[kCipher].option};

// Qt's options that the window passes on to Qt, each with the value after it. Qt takes them with
// one dash or two.
constexpr std::string_view kQtOptions[] = {"-platform", "-display", "-style"};

// Drops one of two dashes before comparing, so "--style" matches as "-style". The whole word must
// match: "-style=x" is not taken for Qt's and goes to the window's own parser. A bare "--" is too
// short to be cut and matches nothing.
bool isQtOption(std::string_view word) {
    if (word.size() > 2 && word.substr(0, 2) == "--") {
        word.remove_prefix(1);
    }
    return std::find(std::begin(kQtOptions), std::end(kQtOptions), word) != std::end(kQtOptions);
}

// One character a byte, so the parser reads any name and gives its bytes back whole; the
// options themselves are ASCII.
QString fromBytes(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
std::string toBytes(const QString& text) {
    // Reverses fromBytes only: a character above U+00FF has no Latin-1 byte and would not survive.
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool isBitmapName(const std::string& path) {
    constexpr std::string_view kExtension = ".bmp";
    // The length is tested first, since stepping back four characters from the end of a shorter
    // name would leave the string. Only ASCII capitals are folded, so "A.BMP" matches under any
    // locale.
    return path.size() >= kExtension.size() &&
           std::equal(
               kExtension.begin(), kExtension.end(), path.end() - static_cast<std::ptrdiff_t>(kExtension.size()),
               [](char want, char have) { return want == (have >= 'A' && have <= 'Z' ? have - 'A' + 'a' : have); });
}

// QCommandLineOption wants names without dashes: "--cipher" gives "cipher" and "-h" gives "h".
QString bareName(const char* name) {
    return QString::fromLatin1(name).mid(name[1] == '-' ? 2 : 1);
}

struct Options {
    QCommandLineParser parser;
    std::vector<QCommandLineOption> options;

    Options() {
        parser.setApplicationDescription(QCoreApplication::translate(
            "main", "Hides a short text message in the lowest bits of a 24-bit BMP image and reads it back."));
        for (const OptionText& text : kOptions) {
            QStringList names;
            if (text.option.shortName) {
                names << bareName(text.option.shortName);
            }
            names << bareName(text.option.name);
            const QString description = QCoreApplication::translate("main", text.description);
            options.push_back(text.option.valueName
                                  ? QCommandLineOption(names, description, QString::fromLatin1(text.option.valueName))
                                  : QCommandLineOption(names, description));
            parser.addOption(options.back());
        }
        parser.addPositionalArgument(
            QStringLiteral("FILE"),
            QCoreApplication::translate("main", "A .bmp file opens as File > Open Image File would; any other file "
                                                "loads as the plaintext, as File > Open Plaintext File would."),
            QStringLiteral("[FILE...]"));
    }
};

// The argument that holds the first option Qt does not know, as it was given: Qt names the
// letters of "-dash.txt" one by one, which says nothing to someone who meant a file. Empty when
// no argument holds one. The value after an option that takes one is no option.
QString unknownArgument(const QStringList& arguments, const QStringList& unknown, const QStringList& valued) {
    // Starts at 1 to pass over the program name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) {
            break;
        }
        if (argument.startsWith(QLatin1String("--"))) {
            // Cuts off an attached value, so "--colour=red" is looked up as "colour".
            const QString name = argument.mid(2).section(QLatin1Char('='), 0, 0);
            if (unknown.contains(name)) {
                return argument;
            }
            // In "--cipher -x" the next word is the value and is skipped; "--cipher=-x" already
            // holds its value, so the next word is still examined.
            if (valued.contains(name) && !argument.contains(QLatin1Char('='))) {
                ++i;
            }
        } else if (argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
            // Looks at each letter, as Qt reads a single-dash word as a cluster of short options.
            // One unknown letter is enough to return the whole word. A lone "-" never gets here.
            for (const QChar letter : argument.mid(1)) {
                if (unknown.contains(QString(letter))) {
                    return argument;
                }
            }
        }
    }
    return {};
}

// Starts from a fresh CommandLine, so files and Qt arguments gathered before the error are not
// passed on.
CommandLine usageError(std::string why) {
    CommandLine result;
    result.action = CommandLine::Action::UsageError;
    result.text = std::move(why);
    return result;
}

} // namespace

std::span<const WindowOption> windowOptions() {
    return kWindowOptions;
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    // The parser also treats its first entry as the program name, so there must be one even when
    // arguments is empty.
    result.qtArguments.push_back(arguments.empty() ? std::string("mirelith") : arguments.front());
    // Qt's options the window passes on go to Qt alone; the rest is the window's.
    QStringList own{fromBytes(result.qtArguments.front())};
    bool filesOnly = false;
    // For "-style fusion --cipher -style a.txt", Qt gets "-style fusion" and the parser gets
    // "--cipher -style a.txt": the second "-style" is consumed as the cipher's value before it can
    // be tested as an option.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (!filesOnly && isQtOption(word)) {
            // Checked here because the parser never sees these words. Any following word counts as
            // the value, even "--", which then does not end the options.
            if (i + 1 == arguments.size()) {
                return usageError("Missing value after '" + word + "'.");
            }
            result.qtArguments.push_back(word);
            result.qtArguments.push_back(arguments[++i]);
            continue;
        }
        own << fromBytes(word);
        if (filesOnly) {
            continue;
        }
        if (word == "--") {
            // A "--cipher" that comes last is passed on alone, and parse() reports the missing
            // value.
            filesOnly = true;
        } else if (word == kOptions[kCipher].option.name && i + 1 < arguments.size()) {
            // Its value, whatever it looks like.
            own << fromBytes(arguments[++i]);
        }
    }

    Options options;
    QCommandLineParser& parser = options.parser;
    const QCommandLineOption& cipher = options.options[kCipher];
    // parse() only reports failure, whereas process() would print the error and exit by itself.
    // When no unknown argument is found, the fault is of another kind, such as a missing value,
    // and Qt's own text is used.
    if (!parser.parse(own)) {
        const QString unknown = unknownArgument(own, parser.unknownOptionNames(), cipher.names());
        return usageError(unknown.isEmpty()
                              ? parser.errorText().toStdString()
                              : "unknown option " + toBytes(unknown) + "; use -- before file names that begin with -");
    }
    // Help is tested before version, and both before the files, so "--help" with two "--cipher"
    // options still prints the help.
    if (parser.isSet(options.options[kHelp])) {
        result.action = CommandLine::Action::PrintHelp;
        result.text = parser.helpText().toStdString();
        return result;
    }
    if (parser.isSet(options.options[kVersion])) {
        result.action = CommandLine::Action::PrintVersion;
        result.text = QStringLiteral("%1 %2\n")
                          .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion())
                          .toStdString();
        return result;
    }
    const QStringList cipherFiles = parser.values(cipher);
    if (cipherFiles.size() > 1) {
        return usageError(QCoreApplication::translate("main", "--cipher may be given once").toStdString());
    }
    for (const QString& name : parser.positionalArguments()) {
        std::string path = toBytes(name);
        const FileToOpen::Role role = isBitmapName(path) ? FileToOpen::Role::Image : FileToOpen::Role::Plaintext;
        result.files.push_back({role, std::move(path)});
    }
    if (!cipherFiles.isEmpty()) {
        result.files.push_back({FileToOpen::Role::Cipher, toBytes(cipherFiles.front())});
    }
    return result;
}

void HeldMessages::hold() {
    holding_ = true;
}

void HeldMessages::release() {
    // Holding ends first and kept_ is emptied before the post, so a message that arrives through
    // this object during the post goes straight to dialogs_ and is not wiped.
    holding_ = false;
    if (kept_.empty()) {
        return;
    }
    const Message message = combined(kept_);
    kept_.clear();
    dialogs_.postMessage(message.text, message.title, message.style);
}

void HeldMessages::forget() {
    holding_ = false;
    kept_.clear();
}

void HeldMessages::showMessage(const std::string& text, const std::string& title, MessageStyle style) {
    if (holding_) {
        // Held messages no longer differ by how they came: release() posts them all, even those
        // meant for showMessage.
        kept_.push_back({text, title, style});
    } else {
        dialogs_.showMessage(text, title, style);
    }
}

void HeldMessages::postMessage(const std::string& text, const std::string& title, MessageStyle style) {
    if (holding_) {
        kept_.push_back({text, title, style});
    } else {
        dialogs_.postMessage(text, title, style);
    }
}

std::string HeldMessages::chooseOpenFile(const std::string& title, const std::string& initialName,
                                         const std::string& filter) {
    // Passed on even while holding, because the caller needs the chosen name as the return value.
    return dialogs_.chooseOpenFile(title, initialName, filter);
}

// messages must not be empty, as front() is read at once; release() returns before calling this
// when nothing was kept. Twelve messages give a heading with 12, ten lines of text and "and 2
// more".
HeldMessages::Message HeldMessages::combined(const std::vector<Message>& messages) {
    if (messages.size() == 1) {
        return messages.front();
    }
    const bool oneTitle = std::all_of(messages.begin(), messages.end(),
                                      [&](const Message& m) { return m.title == messages.front().title; });
    Message all{std::to_string(messages.size()) + " files could not be opened:",
                oneTitle ? messages.front().title : "Mirelith", MessageStyle::Information};
    for (std::size_t i = 0; i < messages.size() && i < kListed; ++i) {
        all.text += "\n" + messages[i].text;
    }
    if (messages.size() > kListed) {
        all.text += "\nand " + std::to_string(messages.size() - kListed) + " more";
    }
    // The gravest of them sets the icon.
    for (const Message& m : messages) {
        // Takes the lowest enumerator, which is the gravest only while MessageStyle lists graver
        // styles first. Messages past kListed count too.
        all.style = std::min(all.style, m.style);
    }
    return all;
}

} // namespace mirelith::app
