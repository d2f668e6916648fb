/*
 * Runs a program as the job of a small forked shell on a new pseudo-terminal, with the test as the
 * user. The shell waits for the job and writes Report records to one pipe, the test answers a stop
 * with a record on a second, and the job's output comes back through a third. stopped and wait
 * take their reports from the same pipe and each report can be read once, so a stop has to be
 * taken with stopped, then answered with foreground, background or killJob, before wait is called.
 * The destructor kills a job not yet seen to end and reaps the shell.
 */
#include "pseudo_terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace mirelith::testing {
namespace {

constexpr auto kPatience = std::chrono::seconds(10);

struct Pipe {
    int read = -1;
    int write = -1;
};

// Close-on-exec keeps these ends out of the started program; the copy that dup2 puts on descriptor
// 1 does not carry the flag and so survives the exec.
Pipe newPipe() {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
    }
    return {ends[0], ends[1]};
}

// A Report is far smaller than PIPE_BUF, so it goes into the pipe whole and the reader never gets
// half of one.
template <typename T> void send(int fd, const T& message) {
    while (::write(fd, &message, sizeof message) < 0 && errno == EINTR) {
    }
}

// A deadline already past gives 0, on which poll returns at once; a negative number would make it
// wait without end.
int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

} // namespace

OnTerminal::OnTerminal(const std::string& program, const std::vector<std::string>& args, const std::string& workingDir,
                       const std::function<void()>& inChild) {
    // On failure shell_ and the descriptors stay -1, which the destructor takes as nothing to end,
    // reap or close.
    if (::openpty(&master_, &terminal_, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return;
    }
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(terminal_, F_SETFD, FD_CLOEXEC);
    ::tcgetattr(terminal_, &before_);
    const Pipe out = newPipe();
    const Pipe reports = newPipe();
    const Pipe commands = newPipe();
    shell_ = ::fork();
    if (shell_ == 0) {
        // The shell: a session of its own on the terminal, where the job is the foreground.
        ::setsid();
        ::ioctl(terminal_, TIOCSCTTY, 0);
        // It takes the terminal back from the background.
        ::signal(SIGTTOU, SIG_IGN);
        // Job and shell both set the job's group and hand it the terminal, so the outcome does not
        // depend on which runs first after the fork. The job still ignores SIGTTOU while it does
        // so, because a background process calling tcsetpgrp would be stopped by it, and restores
        // the default afterwards, because an ignored signal stays ignored through exec.
        const pid_t job = ::fork();
        if (job == 0) {
            ::setpgid(0, 0);
            ::tcsetpgrp(terminal_, ::getpgrp());
            ::signal(SIGTTOU, SIG_DFL);
            ::dup2(terminal_, 0);
            ::dup2(terminal_, 2);
            ::dup2(out.write, 1);
            // _exit, here and after a failed exec, skips the exit handlers and the unflushed
            // output that the fork copied from the test.
            if (::chdir(workingDir.c_str()) != 0) {
                ::_exit(126);
            }
            if (inChild) {
                inChild();
            }
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& arg : args) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(126);
        }
        ::setpgid(job, job);
        ::tcsetpgrp(terminal_, job);
        // The job's output ends with it, and the test's giving up reaches the shell.
        for (int end : {out.write, commands.write}) {
            ::close(end);
        }
        send(reports.write, Report{'P', job});
        for (;;) {
            int status = 0;
            // WUNTRACED makes this return for a stop as well as for an end.
            if (::waitpid(job, &status, WUNTRACED) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                ::_exit(1);
            }
            if (!WIFSTOPPED(status)) {
                send(reports.write, Report{'E', status});
                ::_exit(0);
            }
            ::tcsetpgrp(terminal_, ::getpgrp());
            send(reports.write, Report{'S', status});
            Report next;
            // The read comes back short once the test has closed its end of commands. That works
            // because the shell closed its own copy of the write end above; holding it, the shell
            // would block here for good.
            if (::read(commands.read, &next, sizeof next) != sizeof next) {
                // The test has given up on the job.
                ::kill(job, SIGKILL);
                // Back to waitpid, which then yields the killed job's status for the 'E' report.
                continue;
            }
            // 'b' matches neither branch: the job gets SIGCONT alone and the shell keeps the
            // terminal.
            if (next.what == 'f') {
                ::tcsetpgrp(terminal_, job);
            } else if (next.what == 'k') {
                ::killpg(job, next.value);
            }
            ::killpg(job, SIGCONT);
        }
    }
    // The test must not hold the children's ends, or its reads from out and reports would never
    // come to an end of file.
    for (int end : {out.write, reports.write, commands.read}) {
        ::close(end);
    }
    out_ = out.read;
    reports_ = reports.read;
    commands_ = commands.write;
    Report first;
    // The pid is the first report sent; signal and endJob need it, so the constructor waits for it
    // here.
    if (nextReport(first) && first.what == 'P') {
        job_ = first.value;
    } else {
        ADD_FAILURE() << "the shell did not start the job";
    }
}

OnTerminal::~OnTerminal() {
    if (shell_ > 0 && !ended_) {
        endJob();
        Report last;
        // Reports of stops may still lie ahead of the 'E' and are read past; if nothing comes in
        // time, nextReport ends the loop.
        while (!ended_ && nextReport(last)) {
            ended_ = last.what == 'E';
        }
    }
    if (shell_ > 0) {
        while (::waitpid(shell_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    for (int fd : {master_, terminal_, out_, reports_, commands_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool OnTerminal::nextReport(Report& report) {
    pollfd ready{reports_, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    int got = 0;
    // A poll cut short by a signal goes on with the time left, not with a fresh ten seconds.
    while ((got = ::poll(&ready, 1, millisecondsUntil(deadline))) < 0 && errno == EINTR) {
    }
    return got > 0 && ::read(reports_, &report, sizeof report) == sizeof report;
}

void OnTerminal::command(char what, int value) {
    send(commands_, Report{what, value});
}

void OnTerminal::endJob() {
    if (job_ > 0) {
        ::kill(job_, SIGKILL);
    }
    // A shell waiting for what to do with a stopped job sees the test give up.
    if (commands_ >= 0) {
        ::close(commands_);
        // endJob can run twice, from wait and again from the destructor. The -1 keeps the second
        // run from closing a number that may by then belong to another file.
        commands_ = -1;
    }
}

std::string OnTerminal::showsUntil(const std::string& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // The search starts at seen_, so text matched by an earlier call does not count again. If "> "
    // is found at 2, seen_ becomes 4 and the next call for "> " waits for a second one.
    while (shown_.find(wanted, seen_) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{master_, POLLIN, 0};
        if (::poll(&ready, 1, 100) > 0) {
            char buffer[256];
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got > 0) {
                shown_.append(buffer, static_cast<std::size_t>(got));
            }
        }
    }
    const std::size_t at = shown_.find(wanted, seen_);
    EXPECT_NE(at, std::string::npos) << "shown so far: " << shown_;
    if (at != std::string::npos) {
        seen_ = at + wanted.size();
    }
    return shown_;
}

void OnTerminal::type(const std::string& keys) {
    std::size_t done = 0;
    while (done < keys.size()) {
        const ssize_t put = ::write(master_, keys.data() + done, keys.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // ASSERT_GT returns from the method on failure, so a write that keeps failing cannot loop
        // here.
        ASSERT_GT(put, 0) << "typing at the terminal";
        done += static_cast<std::size_t>(put);
    }
}

void OnTerminal::signal(int number) {
    ::kill(job_, number);
}

// The test keeps terminal_ open itself, so the mode can be read even after the job has gone.
bool OnTerminal::echoes() const {
    termios mode{};
    EXPECT_EQ(::tcgetattr(terminal_, &mode), 0);
    return (mode.c_lflag & ECHO) != 0;
}

// Compares the input, output and local flags and the control characters with before_, taken before
// the fork; the control flags and speeds are not looked at.
bool OnTerminal::asItWas() const {
    termios mode{};
    EXPECT_EQ(::tcgetattr(terminal_, &mode), 0);
    return mode.c_iflag == before_.c_iflag && mode.c_oflag == before_.c_oflag && mode.c_lflag == before_.c_lflag &&
           std::equal(std::begin(mode.c_cc), std::end(mode.c_cc), std::begin(before_.c_cc));
}

bool OnTerminal::stopped() {
    Report report;
    if (ended_ || !nextReport(report)) {
        return false;
    }
    // An end seen here is kept, as its report will not come again: wait then only has the output
    // left to read.
    if (report.what == 'E') {
        status_ = report.value;
        ended_ = true;
    }
    return report.what == 'S';
}

void OnTerminal::foreground() {
    command('f');
}

void OnTerminal::background() {
    command('b');
}

void OnTerminal::killJob(int number) {
    command('k', number);
}

std::string OnTerminal::wait() {
    std::string out;
    bool outputOpen = out_ >= 0;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // The job's status and the end of its output can arrive in either order, and both are needed.
    while (!ended_ || outputOpen) {
        // poll passes over a negative descriptor, so a source that is finished gets -1.
        pollfd ready[2] = {{outputOpen ? out_ : -1, POLLIN, 0}, {ended_ ? -1 : reports_, POLLIN, 0}};
        if (::poll(ready, 2, millisecondsUntil(deadline)) == 0) {
            ADD_FAILURE() << "the job did not end in time";
            endJob();
            // The output so far is returned with ended_ still false, which leaves the 'E' report
            // to the destructor.
            break;
        }
        if (ready[0].revents != 0) {
            char buffer[4096];
            const ssize_t got = ::read(out_, buffer, sizeof buffer);
            if (got > 0) {
                out.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                outputOpen = false;
            }
        }
        Report report;
        if (ready[1].revents != 0 && ::read(reports_, &report, sizeof report) == sizeof report) {
            if (report.what == 'S') {
                ADD_FAILURE() << "the job stopped (signal " << WSTOPSIG(report.value) << ") instead of ending";
                // The loop goes on, since the killed job's 'E' report is still to come.
                endJob();
            } else if (report.what == 'E') {
                status_ = report.value;
                ended_ = true;
            }
        } else if (ready[1].revents != 0) {
            ADD_FAILURE() << "the shell ended without the job's status";
            break;
        }
    }
    return out;
}

int OnTerminal::exitCode() const {
    // Has a meaning once wait or stopped has taken the 'E' report. A job that ends with _exit(126)
    // gives 126 here and 0 from endingSignal; one killed by SIGKILL gives -1 and 9.
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int OnTerminal::endingSignal() const {
    return WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
}

bool OnTerminal::dumpedCore() const {
    return WIFSIGNALED(status_) && WCOREDUMP(status_);
}

} // namespace mirelith::testing
