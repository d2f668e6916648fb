// Times the real window, offscreen: open a picture, Hide a message in it, Reveal it, each step
// until its repaint is done. usage: window_bench IMAGE TEXTFILE   (prints JSON)
#include "app/frm_mirelith.h"
#include "window/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <cstdio>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace {

// Answers file choices in order and notes the messages, so no dialog waits for a person.
class BenchDialogs : public mirelith::Dialogs {
public:
    void showMessage(const std::string& text, const std::string&, mirelith::MessageStyle) override {
        messages.push_back(text);
    }
    std::string chooseOpenFile(const std::string&, const std::string&, const std::string&) override {
        std::string next = answers.empty() ? std::string() : answers.front();
        if (!answers.empty()) {
            answers.pop_front();
        }
        return next;
    }
    std::deque<std::string> answers;
    std::vector<std::string> messages;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_bench IMAGE TEXTFILE\n");
        return 2;
    }
    BenchDialogs dialogs;
    mirelith::app::FrmMirelith window(&dialogs);
    window.show();
    QApplication::processEvents();

    std::vector<std::pair<std::string, double>> steps;
    auto timed = [&](const char* name, auto&& action) {
        QElapsedTimer timer;
        timer.start();
        action();
        window.repaint(); // the step ends when the window shows its result
        QApplication::processEvents();
        steps.emplace_back(name, static_cast<double>(timer.nsecsElapsed()) / 1e9);
    };
    auto trigger = [&](const char* name) { window.findChild<QAction*>(name)->trigger(); };
    auto click = [&](const char* name) { window.findChild<QPushButton*>(name)->click(); };

    dialogs.answers = {argv[2]};
    trigger("mnuOpenPlaintext");
    dialogs.answers = {argv[1]};
    timed("open image", [&] { trigger("OpenImageFile"); });
    timed("hide", [&] { click("Command1"); });
    timed("reveal", [&] { click("btnReveal"); });

    const bool revealed = !dialogs.messages.empty() && dialogs.messages[0].rfind("HIDE COMPLETE - ", 0) == 0 &&
                          dialogs.messages.size() == 1;
    std::printf("{\"steps\": [");
    for (std::size_t i = 0; i < steps.size(); ++i) {
        std::printf("%s[\"%s\", %.6f]", i ? ", " : "", steps[i].first.c_str(), steps[i].second);
    }
    std::printf("], \"ok\": %s}\n", revealed ? "true" : "false");
    return revealed ? 0 : 1;
}
