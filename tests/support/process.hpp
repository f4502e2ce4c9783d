// Running a program in the background, for the tests that interrupt runs, give them a
// closed or full standard output, or run two of them at once.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace zem::test {

// Where a started program's standard output and standard error go.
struct ProgramStreams {
    int stdoutFd = -1;             // a descriptor to use as standard output; -1: /dev/null
    std::filesystem::path errors;  // file receiving standard error; empty: /dev/null
    unsigned guardSeconds = 0;     // SIGALRM ends the program after this long; 0: never
};

// Starts `program` with `args` in `workDir` (interrupting signals at their default
// action in the child whatever the test inherited); the child's process id.
pid_t startProgram(const std::filesystem::path& workDir, const std::string& program,
                   const std::vector<std::string>& args, const ProgramStreams& streams = {});

// Waits for a started program; its raw wait status.
int waitForProgram(pid_t pid);

// Runs `command` (a program and its arguments) in `workDir` to its end, standard output
// and error captured. A run still going after `guardSeconds` is ended by SIGALRM and
// its exit status is -1, so a program that hangs fails the test instead of blocking it.
RunResult runGuarded(const std::filesystem::path& workDir, const std::vector<std::string>& command,
                     unsigned guardSeconds);

// Waits (up to a generous limit) until `count` entries whose names begin with "."
// exist in `dir`; false when they never appear.
bool waitForHiddenEntries(const std::filesystem::path& dir, std::size_t count);

// Every regular file under `dir` by relative name with its bytes; other entries
// (folders, pipes) by name with empty bytes, links by name and target.
std::map<std::string, Bytes> folderSnapshot(const std::filesystem::path& dir);

}  // namespace zem::test
