#include "app/command_line.h"
#include "app/frm_mirelith.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

using mirelith::app::CommandLine;

// Prints help, the version or a usage error; an empty optional means open the window.
std::optional<int> answerWithoutWindow(const CommandLine& commandLine) {
    switch (commandLine.action) {
    case CommandLine::Action::OpenWindow:
        return std::nullopt;
    case CommandLine::Action::PrintHelp:
    case CommandLine::Action::PrintVersion:
        std::fputs(commandLine.text.c_str(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    case CommandLine::Action::UsageError:
        std::fprintf(stderr, "mirelith: %s\nTry 'mirelith --help'.\n", commandLine.text.c_str());
        return 2;
    }
    return 2;
}

void describeApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("mirelith"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MIRELITH_VERSION));
}

} // namespace

int main(int argc, char* argv[]) {
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i) {
        rawArguments << QString::fromLocal8Bit(argv[i]);
    }
    // Help and the version print without a display, as from a terminal on a server.
    if (mirelith::app::asksForTextOnly(rawArguments)) {
        QCoreApplication core(argc, argv);
        describeApplication();
        if (std::optional<int> status = answerWithoutWindow(mirelith::app::parseCommandLine(core.arguments()))) {
            return *status;
        }
    }

    QApplication app(argc, argv);
    describeApplication();
    // Lets the desktop match the window with its entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(MIRELITH_APP_ID));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral(MIRELITH_APP_ID), QIcon(QStringLiteral(":/icons/" MIRELITH_APP_ID ".png"))));
    const CommandLine commandLine = mirelith::app::parseCommandLine(QCoreApplication::arguments());
    if (std::optional<int> status = answerWithoutWindow(commandLine)) {
        return *status;
    }

    mirelith::app::FrmMirelith window;
    window.show();
    // Once the window is up, so a message box about a file has it to stand on.
    QTimer::singleShot(0, &window, [&window, files = commandLine.files] { window.openFiles(files); });
    return QApplication::exec();
}
