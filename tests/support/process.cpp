/*
 * Runs programs as child processes and watches from outside for what they do. Programs are started
 * through one setup path in the forked child, where streams, folder or a memory limit that cannot
 * be set end it with status 127, as a failed exec does. The blocking runners collect output and
 * reduce the raw wait status to an exit code, or -1 without a normal exit. The polling helpers
 * share one time limit, and the last functions list or snapshot folders.
 */
#include "support/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

namespace zem::test {

namespace {

constexpr auto kPollStep = std::chrono::milliseconds(10);
constexpr int kPollSteps = 3000;  // 30 seconds: only a broken run takes that long

// The child's memory limit, when one is set. The sanitizers' shadow memory needs
// terabytes of address space, so a sanitized build runs its children without one.
bool limitAddressSpace(std::uint64_t bytes) {
    if (bytes == 0 || std::string_view(ZEM_SANITIZER_FLAG).size() > 0) {
        return true;
    }
    // Soft and hard limit are both set, so an unprivileged program cannot raise its own limit
    // again after exec.
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

// Never returns: the child becomes the program or leaves through _exit, which skips the test's
// exit handlers and does not flush stdio buffers copied by the fork. A relative errors path is
// opened before the chdir and so starts at the test's folder; a relative program path starts at
// workDir.
[[noreturn]] void execInChild(const std::filesystem::path& workDir, const std::string& program,
                              const std::vector<std::string>& args, const ProgramSetup& setup) {
    // Ignored signals and the blocked mask survive exec, so without this reset a program could
    // ignore an interrupt, or the SIGALRM guard, because the test process did.
    sigset_t unblocked;
    sigemptyset(&unblocked);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGALRM}) {
        ::signal(signalNumber, SIG_DFL);
        sigaddset(&unblocked, signalNumber);
    }
    ::sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    for (const std::string& variable : setup.environment) {
        const std::size_t equals = variable.find('=');
        ::setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
    // The alarm outlives exec: it ends the program itself.
    ::alarm(setup.guardSeconds);
    const int out = setup.stdoutFd >= 0 ? setup.stdoutFd : ::open("/dev/null", O_WRONLY);
    const int err = setup.errors.empty() ? ::open("/dev/null", O_WRONLY)
                                         : ::open(setup.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0 ||
        (setup.stdinFd >= 0 && ::dup2(setup.stdinFd, STDIN_FILENO) < 0) || ::chdir(workDir.c_str()) != 0 ||
        !limitAddressSpace(setup.addressSpaceBytes)) {
        ::_exit(127);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

}  // namespace

pid_t startProgram(const std::filesystem::path& workDir, const std::string& program,
                   const std::vector<std::string>& args, const ProgramSetup& setup) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        execInChild(workDir, program, args, setup);
    }
    return pid;
}

int waitForProgram(pid_t pid) {
    int status = 0;
    // A signal handled in the test can interrupt waitpid with EINTR, and only that is retried.
    // Real wait statuses are not negative, so -1 stays distinct.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return status;
}

RunResult runWithAddressLimit(const std::filesystem::path& workDir, const std::string& program,
                              const std::vector<std::string>& args, std::uint64_t addressSpaceBytes) {
    RunResult result;
    int pipeEnds[2] = {-1, -1};
    if (::pipe(pipeEnds) != 0) {
        return result;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        ProgramSetup setup;
        setup.stdoutFd = pipeEnds[1];
        setup.addressSpaceBytes = addressSpaceBytes;
        execInChild(workDir, program, args, setup);
    }
    ::close(pipeEnds[1]);
    std::array<char, 4096> buffer{};
    ssize_t got = 0;
    // Drains the pipe before waiting for the child: a program with more output than the pipe holds
    // would otherwise block and never end. End of file comes only once every write end is closed,
    // which is why the parent closed its own first.
    while ((got = ::read(pipeEnds[0], buffer.data(), buffer.size())) != 0) {
        if (got > 0) {
            result.output.append(buffer.data(), static_cast<std::size_t>(got));
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(pipeEnds[0]);
    const int status = pid > 0 ? waitForProgram(pid) : -1;
    result.exitStatus = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

RunResult runGuarded(const std::filesystem::path& workDir, const std::vector<std::string>& command,
                     unsigned guardSeconds) {
    const TempDir captures;
    const std::filesystem::path output = captures / "stdout";
    ProgramSetup setup;
    // Close-on-exec covers this descriptor only; the copy that dup2 puts on standard output does
    // not carry the flag and stays open in the program.
    setup.stdoutFd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    setup.errors = captures / "stderr";
    setup.guardSeconds = guardSeconds;
    RunResult result;
    if (setup.stdoutFd < 0 || command.empty()) {
        return result;
    }
    const pid_t pid =
        startProgram(workDir, command.front(), std::vector<std::string>(command.begin() + 1, command.end()), setup);
    ::close(setup.stdoutFd);
    const int status = pid > 0 ? waitForProgram(pid) : -1;
    // An exit with code 3 gives 3, while a program ended by SIGALRM did not exit normally and
    // gives -1.
    result.exitStatus = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Both files must be read before the return, when captures removes its folder.
    result.output = readText(output);
    result.errors = readText(setup.errors);
    return result;
}

bool waitUntil(const std::function<bool()>& condition) {
    for (int step = 0; step < kPollSteps; ++step) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    // One last check covers a condition that came true during the final sleep.
    return condition();
}

bool waitForHiddenEntries(const std::filesystem::path& dir, std::size_t count) {
    for (int step = 0; step < kPollSteps; ++step) {
        // Counted afresh at each step, so entries that have vanished again do not add up.
        std::size_t hidden = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            hidden += entry.path().filename().string().front() == '.' ? 1 : 0;
        }
        if (hidden >= count) {
            return true;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    return false;
}

bool waitForLockWaiter(pid_t pid) {
    // A process blocked on a lock is listed in /proc/locks as "N: -> FLOCK ADVISORY WRITE pid ...".
    for (int step = 0; step < kPollSteps; ++step) {
        std::ifstream locks("/proc/locks");
        std::string line;
        while (std::getline(locks, line)) {
            std::istringstream fields(line);
            std::string number;
            std::string arrow;
            std::string kind;
            std::string mode;
            std::string access;
            long waiter = 0;
            // A lock holder's line has no arrow, so its fields shift by one: in "1: FLOCK ADVISORY
            // WRITE 42 ..." the second field is FLOCK, and the line is passed over even when 42 is
            // the pid sought.
            if (fields >> number >> arrow >> kind >> mode >> access >> waiter && arrow == "->" && waiter == pid) {
                return true;
            }
        }
        std::this_thread::sleep_for(kPollStep);
    }
    return false;
}

int openPipeOnceRead(const std::filesystem::path& fifo) {
    for (int step = 0; step < kPollSteps; ++step) {
        // Without a reader a non-blocking open fails with ENXIO.
        const int descriptor = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // An error other than the missing reader, such as a fifo that does not exist, ends the
        // wait at once with -1. A descriptor returned here stays non-blocking.
        if (descriptor >= 0 || errno != ENXIO) {
            return descriptor;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    return -1;
}

int writePipeOnceRead(const std::filesystem::path& fifo, const std::string& text) {
    const int pipe = openPipeOnceRead(fifo);
    // On a non-blocking pipe, text larger than the free space is written in part or not at all;
    // either counts as failure.
    if (pipe >= 0 && ::write(pipe, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        ::close(pipe);
        return -1;
    }
    return pipe;
}

pid_t endedProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(0);
    }
    // Waiting reaps the child, so it does not linger as a zombie that still holds its number.
    waitForProgram(pid);
    return pid;
}

std::vector<std::string> hiddenEntries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.path().filename().string().front() == '.') {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

std::map<std::string, Bytes> folderSnapshot(const std::filesystem::path& dir) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string name = std::filesystem::relative(entry.path(), dir).generic_string();
        // Links are tested first because is_regular_file follows them: a link to a file would
        // otherwise be recorded with that file's bytes instead of its target.
        if (entry.is_symlink()) {
            const std::string target = std::filesystem::read_symlink(entry.path()).string();
            files[name] = Bytes(target.begin(), target.end());
        } else if (entry.is_regular_file()) {
            files[name] = readBytes(entry.path());
        } else {
            files[name] = Bytes();
        }
    }
    return files;
}

}  // namespace zem::test
