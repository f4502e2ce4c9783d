#include "support/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace zem::test {

namespace {

constexpr auto kPollStep = std::chrono::milliseconds(10);
constexpr int kPollSteps = 3000;  // 30 seconds: only a broken run takes that long

[[noreturn]] void execInChild(const std::filesystem::path& workDir, const std::string& program,
                              const std::vector<std::string>& args, const ProgramStreams& streams) {
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGALRM}) {
        ::signal(signalNumber, SIG_DFL);
    }
    // The alarm outlives exec: it ends the program itself.
    ::alarm(streams.guardSeconds);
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
                   const std::vector<std::string>& args, const ProgramStreams& streams) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        execInChild(workDir, program, args, streams);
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

RunResult runGuarded(const std::filesystem::path& workDir, const std::vector<std::string>& command,
                     unsigned guardSeconds) {
    const TempDir captures;
    const std::filesystem::path output = captures / "stdout";
    ProgramStreams streams;
    streams.stdoutFd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    streams.errors = captures / "stderr";
    streams.guardSeconds = guardSeconds;
    RunResult result;
    if (streams.stdoutFd < 0 || command.empty()) {
        return result;
    }
    const pid_t pid =
        startProgram(workDir, command.front(), std::vector<std::string>(command.begin() + 1, command.end()), streams);
    ::close(streams.stdoutFd);
    const int status = pid > 0 ? waitForProgram(pid) : -1;
    result.exitStatus = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = readText(output);
    result.errors = readText(streams.errors);
    return result;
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
