/*
 * Forks child processes and gathers what they wrote and how they ended. runInChild runs a function
 * in the forked copy and runProgram executes a binary; both apply the ChildSetup after the fork,
 * so limits and dropped privileges do not touch the test process, and both leave collect to drain
 * the pipes and wait for the child. Setup failures leave through giveUp and _exit, so the copy of
 * the test runner does not run its exit handlers. startProgram only forks and returns the pid.
 */
#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <cstddef>
#include <cstdint>

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mirelith::testing {
namespace {

void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    // A write may take only part of the text, so each round goes on from what was accepted.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0 && errno != EINTR) {
            return;
        }
        done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

// Ends the child with 126 and a line on descriptor 2, which the parent collects as err. errno must
// still belong to the failed step, so a check that fails without a failing call sets it first.
[[noreturn]] void giveUp(const char* what) {
    const std::string why = std::string("child setup failed: ") + what + ": " + std::strerror(errno) + "\n";
    writeAll(2, why);
    ::_exit(126);
}

#if defined(__x86_64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#endif

void refuseLinks() {
#ifdef __NR_linkat
    // The architecture is tested first because syscall numbers differ between architectures; a
    // mismatch is allowed through. The last two numbers of a jump are the instructions to skip on
    // true and on false: linkat skips none and meets the EPERM return, any other call skips one
    // and meets the final allow.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // The kernel lets an unprivileged process install a filter only once no_new_privs is set, so
    // the order matters.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        giveUp("seccomp filter");
    }
#else
    errno = ENOSYS;
    giveUp("seccomp filter");
#endif
}

// In the child, before its work.
void applySetup(const ChildSetup& setup) {
    if (setup.linksRefused) {
        refuseLinks();
    }
    if (setup.fileSizeLimit) {
        // By default SIGXFSZ would kill the child at the limit; ignored, the write fails with
        // EFBIG and the code under test sees an error.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{*setup.fileSizeLimit, *setup.fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            giveUp("RLIMIT_FSIZE");
        }
    }
    if (setup.addressSpaceLimit) {
        const rlimit limit{*setup.addressSpaceLimit, *setup.addressSpaceLimit};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) {
            giveUp("RLIMIT_AS");
        }
    }
    if (setup.deadlineSeconds) {
        ::alarm(*setup.deadlineSeconds); // kept across exec
    }
    if (setup.umask) {
        ::umask(*setup.umask);
    }
    if (setup.asNobody && ::geteuid() == 0) {
        // Groups and gid go first, since after setuid the process no longer has the privilege to
        // change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            giveUp("dropping root");
        }
        // Regaining root has to fail here. If it succeeds there is no error to report, so errno is
        // set by hand.
        if (::setuid(0) == 0) {
            errno = EPERM;
            giveUp("root came back");
        }
    }
}

// Reads the child's output and error to their ends while feeding it input, then waits for it.
ChildResult collect(pid_t pid, int outFd, int errFd, int inFd = -1, const std::string& input = {}) {
    ChildResult result;
    std::size_t written = 0;
    if (inFd >= 0 && input.empty()) {
        ::close(inFd);
        inFd = -1;
    }
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        // poll ignores entries with a negative descriptor, so finished streams keep their place in
        // the array. Output and error are watched together, so a child filling one is not held up
        // while the other is silent.
        pollfd fds[3] = {{outOpen ? outFd : -1, POLLIN, 0}, {errOpen ? errFd : -1, POLLIN, 0}, {inFd, POLLOUT, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        char buffer[65536];
        for (int i = 0; i < 2; ++i) {
            // A hang-up also leads to a read, so data left in the pipe is taken before a read of 0
            // marks the stream as ended.
            if (fds[i].fd >= 0 && fds[i].revents != 0) {
                const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
                } else {
                    (i == 0 ? outOpen : errOpen) = false;
                }
            }
        }
        if (inFd >= 0 && fds[2].revents != 0) {
            const ssize_t put = ::write(inFd, input.data() + written, input.size() - written);
            if (put > 0) {
                written += static_cast<std::size_t>(put);
            }
            // A child that stops reading early leaves the rest unsent.
            if ((put < 0 && errno != EINTR && errno != EAGAIN) || written == input.size()) {
                ::close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0) {
        ::close(inFd);
    }
    ::close(outFd);
    ::close(errFd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // exitCode keeps its -1 here: a child ended by its deadline gives signal SIGALRM and no
        // exit code.
        result.signal = WTERMSIG(status);
    }
    return result;
}

// In a child of runProgram, after its descriptors are in place.
void redirectOutput(const ChildSetup& setup) {
    if (setup.ignoreSigpipe) {
        std::signal(SIGPIPE, SIG_IGN);
    }
    switch (setup.output) {
    case StandardOutput::Pipe:
        return;
    case StandardOutput::Full: {
        const int full = ::open("/dev/full", O_WRONLY);
        if (full < 0 || ::dup2(full, 1) < 0) {
            giveUp("/dev/full");
        }
        ::close(full);
        return;
    }
    case StandardOutput::Closed:
        ::close(1);
        return;
    case StandardOutput::BrokenPipe: {
        int ends[2];
        // With both original ends closed below, descriptor 1 is a writing end without a reader:
        // writes raise SIGPIPE, or fail with EPIPE when that is ignored.
        if (::pipe(ends) != 0 || ::dup2(ends[1], 1) < 0) {
            giveUp("pipe");
        }
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    }
}

void openPipe(int (&ends)[2]) {
    // Close-on-exec keeps spare copies of the ends out of the executed program, where an open
    // writing end would delay end of file. dup2 does not pass the flag on, so descriptors 0, 1 and
    // 2 survive exec.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
}

struct Pipes {
    int out[2];
    int err[2];
};

Pipes makePipes() {
    Pipes p{};
    openPipe(p.out);
    openPipe(p.err);
    return p;
}

// The pointers lead into program and args, so both must outlive the result. The null at the end is
// where exec stops reading.
std::vector<char*> argvOf(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

} // namespace

ChildResult runInChild(const ChildSetup& setup, const std::function<std::string()>& work) {
    const Pipes p = makePipes();
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    // Only descriptor 2 is redirected: what work prints to standard output goes where the test's
    // own goes, and out carries just the returned string.
    if (pid == 0) {
        ::dup2(p.err[1], 2);
        applySetup(setup);
        // An exception must not unwind into the test runner's copy of itself.
        try {
            writeAll(p.out[1], work());
        } catch (const std::exception& e) {
            writeAll(2, std::string("child threw: ") + e.what() + "\n");
            ::_exit(125);
        } catch (...) {
            ::_exit(125);
        }
        ::_exit(0);
    }
    ::close(p.out[1]);
    ::close(p.err[1]);
    // The parent's writing ends had to be closed before this, since reading meets end of file only
    // when no copy is left open.
    return collect(pid, p.out[0], p.err[0]);
}

ChildResult runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                       const std::string& workingDir, const ChildSetup& setup) {
    int in[2];
    openPipe(in);
    const Pipes p = makePipes();
    std::vector<char*> argv = argvOf(program, args);
    // A child that exits before reading all its input must not end the test; the child itself
    // runs with the test's own handling.
    struct sigaction ignore {
    }, kept{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &kept);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::sigaction(SIGPIPE, &kept, nullptr);
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        ::sigaction(SIGPIPE, &kept, nullptr);
        ::dup2(in[0], 0);
        ::dup2(p.out[1], 1);
        ::dup2(p.err[1], 2);
        if (!workingDir.empty() && ::chdir(workingDir.c_str()) != 0) {
            giveUp("chdir");
        }
        // Opened before root is dropped, so a build inside a folder only root may enter (as
        // mktemp -d makes) still runs as nobody.
        const int binary = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
        if (binary < 0) {
            giveUp("open");
        }
        applySetup(setup);
        redirectOutput(setup);
        ::fexecve(binary, argv.data(), environ);
        // Reached only on failure, as a successful fexecve does not return.
        giveUp("exec");
    }
    ::close(in[0]);
    ::close(p.out[1]);
    ::close(p.err[1]);
    ChildResult result = collect(pid, p.out[0], p.err[0], in[1], input);
    ::sigaction(SIGPIPE, &kept, nullptr);
    return result;
}

// Standard error is discarded, so a failed start shows only in the exit code: 126 for the folder,
// 127 for exec. The caller has to wait for the returned pid.
pid_t startProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workingDir) {
    std::vector<char*> argv = argvOf(program, args);
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd) {
            ::dup2(null, fd);
        }
        if (::chdir(workingDir.c_str()) != 0) {
            ::_exit(126);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

} // namespace mirelith::testing
