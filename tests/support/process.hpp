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
};

// Starts `program` with `args` in `workDir` (interrupting signals at their default
// action and unblocked in the child whatever the test inherited), with the variables
// of `environment` ("NAME=value") added to the test's; the child's process id.
pid_t startProgram(const std::filesystem::path& workDir, const std::string& program,
                   const std::vector<std::string>& args, const ProgramStreams& streams = {},
                   const std::vector<std::string>& environment = {});

// Waits for a started program; its raw wait status.
int waitForProgram(pid_t pid);

// Waits (up to a generous limit) until `count` entries whose names begin with "."
// exist in `dir`; false when they never appear.
bool waitForHiddenEntries(const std::filesystem::path& dir, std::size_t count);

// Opens the named pipe `fifo` for writing once a program has opened it for reading,
// waiting (up to a generous limit) until one has; the descriptor, or -1.
int openPipeOnceRead(const std::filesystem::path& fifo);

// The number of a process that has ended: a child started and waited for.
pid_t endedProcess();

// Every regular file under `dir` by relative name with its bytes; other entries
// (folders, pipes) by name with empty bytes, links by name and target.
std::map<std::string, Bytes> folderSnapshot(const std::filesystem::path& dir);

}  // namespace zem::test
