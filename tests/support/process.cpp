#include "support/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace zem::test {

namespace {

constexpr auto kPollStep = std::chrono::milliseconds(10);
constexpr int kPollSteps = 3000;  // 30 seconds: only a broken run takes that long

[[noreturn]] void execInChild(const std::filesystem::path& workDir, const std::string& program,
                              const std::vector<std::string>& args, const ProgramStreams& streams,
                              const std::vector<std::string>& environment) {
    sigset_t unblocked;
    sigemptyset(&unblocked);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        ::signal(signalNumber, SIG_DFL);
        sigaddset(&unblocked, signalNumber);
    }
    ::sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    for (const std::string& variable : environment) {
        const std::size_t equals = variable.find('=');
        ::setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
    const int out = streams.stdoutFd >= 0 ? streams.stdoutFd : ::open("/dev/null", O_WRONLY);
    const int err = streams.errors.empty() ? ::open("/dev/null", O_WRONLY)
                                           : ::open(streams.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0 ||
        ::chdir(workDir.c_str()) != 0) {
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
                   const std::vector<std::string>& args, const ProgramStreams& streams,
                   const std::vector<std::string>& environment) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        execInChild(workDir, program, args, streams, environment);
    }
    return pid;
}

int waitForProgram(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return status;
}

bool waitForHiddenEntries(const std::filesystem::path& dir, std::size_t count) {
    for (int step = 0; step < kPollSteps; ++step) {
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

int openPipeOnceRead(const std::filesystem::path& fifo) {
    for (int step = 0; step < kPollSteps; ++step) {
        // Without a reader a non-blocking open fails with ENXIO.
        const int descriptor = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor >= 0 || errno != ENXIO) {
            return descriptor;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    return -1;
}

pid_t endedProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(0);
    }
    waitForProgram(pid);
    return pid;
}

std::map<std::string, Bytes> folderSnapshot(const std::filesystem::path& dir) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string name = std::filesystem::relative(entry.path(), dir).generic_string();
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
