// Running a program in the background, for the tests that interrupt runs, give them a
// closed or full standard output, feed them a pipe, limit their memory, or run two of
// them at once.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace zem::test {

// Where a started program's standard streams go, and the memory it may map.
struct ProgramSetup {
    int stdoutFd = -1;                       // a descriptor to use as standard output; -1: /dev/null
    std::filesystem::path errors{};          // file receiving standard error; empty: /dev/null
    int stdinFd = -1;                        // a descriptor to use as standard input; -1: the test's own
    std::uint64_t addressSpaceBytes = 0;     // the child's RLIMIT_AS; 0 (and sanitized builds): as inherited
    std::vector<std::string> environment{};  // "NAME=value" added to the test's own
    unsigned guardSeconds = 0;               // SIGALRM ends the program after this long; 0: never
};

// Starts `program` with `args` in `workDir` (interrupting signals at their default
// action and unblocked in the child whatever the test inherited), with the variables
// of `setup.environment` added to the test's; the child's process id.
pid_t startProgram(const std::filesystem::path& workDir, const std::string& program,
                   const std::vector<std::string>& args, const ProgramSetup& setup = {});

// Waits for a started program; its raw wait status.
int waitForProgram(pid_t pid);

// Runs `program` in `workDir` as runProgram does (standard output kept, standard error
// dropped), with its address space limited to `addressSpaceBytes` (RLIMIT_AS): any
// allocation that would take the program past it fails in the program.
RunResult runWithAddressLimit(const std::filesystem::path& workDir, const std::string& program,
                              const std::vector<std::string>& args, std::uint64_t addressSpaceBytes);

// Runs `command` (a program and its arguments) in `workDir` to its end, standard output
// and error captured. A run still going after `guardSeconds` is ended by SIGALRM and
// its exit status is -1, so a program that hangs fails the test instead of blocking it.
RunResult runGuarded(const std::filesystem::path& workDir, const std::vector<std::string>& command,
                     unsigned guardSeconds);

// Polls `condition` (every few milliseconds, up to a generous limit) until it holds;
// false when it never does.
bool waitUntil(const std::function<bool()>& condition);

// Waits (up to a generous limit) until `count` entries whose names begin with "."
// exist in `dir`; false when they never appear.
bool waitForHiddenEntries(const std::filesystem::path& dir, std::size_t count);

// Waits (up to a generous limit) until the process `pid` is blocked waiting for a file
// lock (as the kernel lists in /proc/locks); false when it never is.
bool waitForLockWaiter(pid_t pid);

// Opens the named pipe `fifo` for writing once a program has opened it for reading,
// waiting (up to a generous limit) until one has; the descriptor, or -1.
int openPipeOnceRead(const std::filesystem::path& fifo);

// Writes `text` into the named pipe `fifo` once a program has opened it for reading
// (openPipeOnceRead); the pipe's end, which the caller closes, or -1.
int writePipeOnceRead(const std::filesystem::path& fifo, const std::string& text);

// The number of a process that has ended: a child started and waited for.
pid_t endedProcess();

// The names of the entries under `dir` (at any depth) that begin with ".": the
// temporary files a run leaves while it runs.
std::vector<std::string> hiddenEntries(const std::filesystem::path& dir);

// Every regular file under `dir` by relative name with its bytes; other entries
// (folders, pipes) by name with empty bytes, links by name and target.
std::map<std::string, Bytes> folderSnapshot(const std::filesystem::path& dir);

}  // namespace zem::test
