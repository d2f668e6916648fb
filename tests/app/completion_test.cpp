// The window's bash completion offers what its command line takes: each option of the table in
// command_line.cpp, the value each wants, and files, a dash-led one too after "--".
#include "app/command_line.h"
#include "child_process.h"
#include "temp_dir.h"

#include <QTest>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using mirelith::app::WindowOption;
using mirelith::app::windowOptions;

namespace {

// The long names of the options, less the one named.
std::string offered(const char* without = nullptr) {
    std::string names;
    for (const WindowOption& option : windowOptions()) {
        if (without == nullptr || std::string(option.name) != without) {
            names += (names.empty() ? "" : " ") + std::string(option.name);
        }
    }
    return names;
}

// "the line up to the cursor|the candidates", the form check-completion.sh takes.
std::vector<std::string> casesFromTheTable() {
    std::vector<std::string> cases = {"mirelith |$files", "mirelith -|" + offered(), "mirelith a.bmp -|" + offered(),
                                      "mirelith -- -|-dash.txt", "mirelith -- " + offered() + " |$files"};
    for (const WindowOption& option : windowOptions()) {
        const std::string name = option.name;
        if (option.valueName == nullptr) {
            // It prints and ends: nothing follows.
            cases.push_back("mirelith " + name + " |");
            cases.push_back("mirelith a.bmp " + name + " |");
            continue;
        }
        const std::string value = option.imageValue ? "$images" : "$files";
        cases.push_back("mirelith " + name + " |" + value);
        cases.push_back("mirelith " + name + "=|" + value);
        cases.push_back("mirelith " + name + " -- -|" + offered(option.name));
        cases.push_back("mirelith " + name + " a.bmp |$files");
    }
    return cases;
}

} // namespace

class CompletionTest : public QObject {
    Q_OBJECT
private slots:
    void offersWhatTheCommandLineTakes() {
        mirelith::testing::TempDir dir;
        const std::string caseFile = dir.path("cases.txt");
        {
            std::ofstream file(caseFile);
            for (const std::string& line : casesFromTheTable()) {
                file << line << "\n";
            }
        }
        const std::string folder = std::string(MIRELITH_SOURCE_DIR) + "/data/completion/";
        const mirelith::testing::ChildResult result = mirelith::testing::runProgram(
            "/bin/bash", {folder + "check-completion.sh", "--cases", caseFile, folder + "mirelith"});
        std::istringstream lines(result.out);
        std::string failures;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("ok ", 0) != 0 && line.rfind("skip ", 0) != 0) {
                failures += line + "\n";
            }
        }
        QVERIFY2(result.exitCode == 0, (result.out + result.err).c_str());
        QVERIFY2(failures.empty(), failures.c_str());
        QVERIFY(result.out.find("ok ") != std::string::npos);
    }
};

QTEST_GUILESS_MAIN(CompletionTest)
#include "completion_test.moc"
