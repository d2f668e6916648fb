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
        std::fprintf(stderr, "mirelith: %s\n", commandLine.text.c_str());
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
    // Read before Qt starts, which needs a display: help, the version and usage errors need none.
    describeApplication();
    const std::vector<std::string> arguments(argv, argv + argc);
    CommandLine commandLine = mirelith::app::parseCommandLine(arguments);
    if (commandLine.action == CommandLine::Action::PrintHelp) {
        // The help's usage line names the program as the application object has it.
        int coreArgc = 1;
        char* coreArgv[] = {commandLine.qtArguments.front().data(), nullptr};
        const QCoreApplication core(coreArgc, coreArgv);
        commandLine = mirelith::app::parseCommandLine(arguments);
    }
    if (std::optional<int> status = answerWithoutWindow(commandLine)) {
        return *status;
    }

    // Qt is given only its options that the window takes, so no file name is read as one of them.
    std::vector<char*> qtArgv;
    for (std::string& argument : commandLine.qtArguments) {
        qtArgv.push_back(argument.data());
    }
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(commandLine.qtArguments.size());
    QApplication app(qtArgc, qtArgv.data());
    describeApplication();
    // Lets the desktop match the window with its entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(MIRELITH_APP_ID));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral(MIRELITH_APP_ID), QIcon(QStringLiteral(":/icons/" MIRELITH_APP_ID ".png"))));

    mirelith::app::FrmMirelith window;
    window.show();
    // Once the window is up, so a message box about a file has it to stand on.
    QTimer::singleShot(0, &window, [&window, files = commandLine.files] { window.openFiles(files); });
    return QApplication::exec();
}
