#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

namespace mirelith::testing {

// A program run as a job-control shell runs a command: on a new pseudo-terminal, in a process
// group of its own that has the terminal, with standard input and error on the terminal and
// standard output on a pipe. The shell, a child of the test in the terminal's session, waits
// for the job; when it stops, the shell takes the terminal back and waits for the test to say
// what to do, as a user at a shell would. The test is that user, at the terminal's other end.
class OnTerminal {
public:
    // inChild runs in the job once its descriptors are in place, just before program starts.
    OnTerminal(const std::string& program, const std::vector<std::string>& args, const std::string& workingDir,
               const std::function<void()>& inChild = {});
    ~OnTerminal();
    OnTerminal(const OnTerminal&) = delete;
    OnTerminal& operator=(const OnTerminal&) = delete;

    // What the terminal shows until wanted appears after what the last call waited for; fails
    // after ten seconds instead of hanging.
    std::string showsUntil(const std::string& wanted);
    // Keys typed at the terminal.
    void type(const std::string& keys);
    // A signal sent to the job's process.
    void signal(int number);
    // Whether the terminal's echo is on.
    bool echoes() const;
    // Whether the terminal is in the mode it had before the job started.
    bool asItWas() const;

    // Waits up to ten seconds for the job to stop; whether it did.
    bool stopped();
    // What the shell does to the stopped job: `fg` gives it the terminal and continues it, `bg`
    // continues it in the background, and `kill -N %1` sends the signal and then SIGCONT, as
    // bash does, so that the signal is seen.
    void foreground();
    void background();
    void killJob(int number);

    // Waits up to ten seconds for the job to end (a stop fails at once), killing it after that;
    // its standard output.
    std::string wait();
    int exitCode() const;
    int endingSignal() const;
    bool dumpedCore() const;
    pid_t pid() const { return job_; }
    const std::string& shown() const { return shown_; }

private:
    // What the shell tells the test: 'P' the job's pid, 'S' it stopped, 'E' it ended, with its
    // wait status.
    struct Report {
        char what = 0;
        int value = 0;
    };
    bool nextReport(Report& report);
    void command(char what, int value = 0);
    void endJob();

    int master_ = -1;
    int terminal_ = -1;
    int out_ = -1;
    int reports_ = -1;
    int commands_ = -1;
    pid_t shell_ = -1;
    pid_t job_ = -1;
    int status_ = 0;
    bool ended_ = false;
    termios before_{};
    std::string shown_;
    std::size_t seen_ = 0;
};

} // namespace mirelith::testing
