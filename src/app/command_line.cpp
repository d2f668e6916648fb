#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

namespace mirelith::app {
namespace {

// Paths go to the core as the bytes the shell gave, whatever the locale.
std::string localPath(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool isBitmapName(const QString& path) {
    return path.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive);
}

// The window's options; Qt's own (-platform, -style…) are taken out before this sees the arguments.
struct Options {
    QCommandLineParser parser;
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();
    QCommandLineOption cipher{
        QStringLiteral("cipher"),
        QCoreApplication::translate("main", "Open FILE as File > Open Cipher Image would: Reveal reads it."),
        QStringLiteral("FILE")};

    Options() {
        parser.setApplicationDescription(QCoreApplication::translate(
            "main", "Hides a short text message in the lowest bits of a 24-bit BMP image and reads it back."));
        parser.addOption(cipher);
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
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) {
            break;
        }
        if (argument.startsWith(QLatin1String("--"))) {
            const QString name = argument.mid(2).section(QLatin1Char('='), 0, 0);
            if (unknown.contains(name)) {
                return argument;
            }
            if (valued.contains(name) && !argument.contains(QLatin1Char('='))) {
                ++i;
            }
        } else if (argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
            for (const QChar letter : argument.mid(1)) {
                if (unknown.contains(QString(letter))) {
                    return argument;
                }
            }
        }
    }
    return {};
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    Options options;
    QCommandLineParser& parser = options.parser;
    const QCommandLineOption& help = options.help;
    const QCommandLineOption& version = options.version;
    const QCommandLineOption& cipher = options.cipher;

    CommandLine result;
    if (!parser.parse(arguments)) {
        result.action = CommandLine::Action::UsageError;
        const QString unknown = unknownArgument(arguments, parser.unknownOptionNames(), cipher.names());
        result.text = unknown.isEmpty()
                          ? parser.errorText().toStdString()
                          : QCoreApplication::translate("main", "unknown option %1; use -- before file names that "
                                                                "begin with -")
                                .arg(unknown)
                                .toStdString();
        return result;
    }
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::PrintHelp;
        result.text = parser.helpText().toStdString();
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::PrintVersion;
        result.text = QStringLiteral("%1 %2\n")
                          .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion())
                          .toStdString();
        return result;
    }
    const QStringList cipherFiles = parser.values(cipher);
    if (cipherFiles.size() > 1) {
        result.action = CommandLine::Action::UsageError;
        result.text = QCoreApplication::translate("main", "--cipher may be given once").toStdString();
        return result;
    }
    for (const QString& path : parser.positionalArguments()) {
        result.files.push_back(
            {isBitmapName(path) ? FileToOpen::Role::Image : FileToOpen::Role::Plaintext, localPath(path)});
    }
    if (!cipherFiles.isEmpty()) {
        result.files.push_back({FileToOpen::Role::Cipher, localPath(cipherFiles.front())});
    }
    return result;
}

bool asksForTextOnly(const QStringList& arguments) {
    // Unknown options here may be Qt's own; only whether help or version is asked matters.
    Options options;
    options.parser.parse(arguments);
    return options.parser.isSet(options.help) || options.parser.isSet(options.version);
}

} // namespace mirelith::app
