// End-to-end tests of the run's outputs as one set: which files a run may replace or
// delete (only its own outputs, only regular files, never after a refusal), inputs
// that name an output, the standard descriptors a run starts with, and runs that put
// their outputs in place at the same time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/run_files.hpp"
#include "platform/output_lock.hpp"
#include "support/archive_check.hpp"
#include "support/bmp_fixture.hpp"
#include "support/process.hpp"
#include "support/test_support.hpp"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::uint8_t> kTwoColors = {0, 0, 0, 0, 255, 255, 255, 0};

void writeHero(const fs::path& dir) {
    writeBytes(dir / "hero.bmp", makeBmp8(16, 8, 1, kTwoColors));
}

// ---- the symbol file only when it changes ------------------------------------------------

ino_t inodeOf(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A build watching the symbol file sees no change when the constants stay: the file
// stays the same file. The archive is always new; a changed constant is a new file.
TEST(RunOutputs, TheSymbolFileIsReplacedOnlyWhenItsBytesChange) {
    TempDir dir;
    writeHero(dir.path());
    writeText(dir / "set.txt", ":START\nhero.bmp\n");
    ASSERT_EQ(runZemBinary(dir.path(), {"set.txt"}).exitStatus, 0);
    const Bytes header = readBytes(dir / "set.ZEH");
    const Bytes archive = readBytes(dir / "set.ZEM");
    const ino_t headerFile = inodeOf(dir / "set.ZEH");
    const ino_t archiveFile = inodeOf(dir / "set.ZEM");

    // Other pixels, the same size: the same constants.
    writeBytes(dir / "hero.bmp", makeBmp8(16, 8, 0, kTwoColors));
    ASSERT_EQ(runZemBinary(dir.path(), {"set.txt"}).exitStatus, 0);
    EXPECT_NE(readBytes(dir / "set.ZEM"), archive);
    EXPECT_NE(inodeOf(dir / "set.ZEM"), archiveFile);
    EXPECT_EQ(readBytes(dir / "set.ZEH"), header);
    EXPECT_EQ(inodeOf(dir / "set.ZEH"), headerFile);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"hero.bmp", "set.ZEH", "set.ZEM", "set.txt"}));

    // Another name: a new symbol file.
    writeText(dir / "set.txt", ":BEGIN\nhero.bmp\n");
    ASSERT_EQ(runZemBinary(dir.path(), {"set.txt"}).exitStatus, 0);
    EXPECT_NE(readBytes(dir / "set.ZEH"), header);
    EXPECT_NE(inodeOf(dir / "set.ZEH"), headerFile);
}

// ---- what a run may delete ------------------------------------------------------------

struct DepfileCase {
    const char* what;
    std::string settings;
    std::vector<std::string> args;
    // Makes the file --depfile names (and whatever it leads to) before the run.
    void (*prepare)(const fs::path& dir);
    int exitStatus;
};

void depfileIsAFifo(const fs::path& dir) {
    ASSERT_EQ(::mkfifo((dir / "set.d").c_str(), 0600), 0);
}
void depfileIsAnEmptyFolder(const fs::path& dir) {
    fs::create_directory(dir / "set.d");
}
void depfileLeadsToAFifo(const fs::path& dir) {
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink("pipe", dir / "set.d");
}
void nothingToPrepare(const fs::path&) {}

// Every case fails or is refused; none may delete or change a file that is not a
// regular output of the run (an image, the settings file, a FIFO, a folder).
TEST(RunOutputs, AFailedOrRefusedRunDeletesNothingButItsOwnRegularOutputs) {
    const std::vector<DepfileCase> cases = {
        {"depfile names an image", "hero.bmp\n", {"--depfile", "hero.bmp", "set.txt"}, nothingToPrepare, 1},
        {"depfile names the settings file in a usage error",
         "hero.bmp\n",
         {"--depfile", "set.txt", "oops", "set.txt"},
         nothingToPrepare,
         1},
        {"depfile names the settings file", "hero.bmp\n", {"--depfile", "set.txt", "set.txt"}, nothingToPrepare, 1},
        {"depfile is a FIFO, image missing", "missing.bmp\n", {"--depfile", "set.d", "set.txt"}, depfileIsAFifo, 1},
        {"depfile is an empty folder, image missing",
         "missing.bmp\n",
         {"--depfile", "set.d", "set.txt"},
         depfileIsAnEmptyFolder,
         1},
        {"depfile leads to a FIFO, image missing",
         "missing.bmp\n",
         {"--depfile", "set.d", "set.txt"},
         depfileLeadsToAFifo,
         1},
        {"image line names the archive", "set.ZEM\n", {"--depfile", "set.d", "set.txt"}, nothingToPrepare, 1},
    };
    for (const DepfileCase& c : cases) {
        TempDir dir;
        writeHero(dir.path());
        writeText(dir / "set.txt", c.settings);
        c.prepare(dir.path());
        const auto before = folderSnapshot(dir.path());
        const RunResult r = runZemBinary(dir.path(), c.args);
        EXPECT_EQ(r.exitStatus, c.exitStatus) << c.what << "\n" << r.output;
        EXPECT_EQ(folderSnapshot(dir.path()), before) << c.what;
    }
}

// A run that leaves the previous outputs leaves the previous dependency file with them.
TEST(RunOutputs, ARefusedRunKeepsThePreviousOutputsAndDependencyFile) {
    TempDir dir;
    writeHero(dir.path());
    writeText(dir / "set.txt", "hero.bmp\n");
    ASSERT_EQ(runZemBinary(dir.path(), {"--depfile", "set.d", "set.txt"}).exitStatus, 0);
    writeText(dir / "set.txt", "hero.bmp\nset.ZEH\n");
    const auto before = folderSnapshot(dir.path());
    const RunResult r = runZemBinary(dir.path(), {"-v0", "--depfile", "set.d", "set.txt"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.output.rfind("  'set.ZEH' is this run's symbol file, not an image.  Abort.\r\n", 0), 0U) << r.output;
    EXPECT_EQ(folderSnapshot(dir.path()), before);
}

// The dependency file of a failed run goes with the outputs, through its link.
TEST(RunOutputs, AFailedRunDeletesTheFileALinkedDependencyFileLeadsTo) {
    TempDir dir;
    writeHero(dir.path());
    fs::create_directory(dir / "real");
    writeText(dir / "real/set.d", "stale");
    fs::create_symlink("real/set.d", dir / "set.d");
    writeText(dir / "set.txt", "missing.bmp\n");
    EXPECT_EQ(runZemBinary(dir.path(), {"--depfile", "set.d", "set.txt"}).exitStatus, 1);
    EXPECT_TRUE(fs::is_symlink(dir / "set.d"));
    EXPECT_FALSE(fs::exists(dir / "real/set.d"));
}

// ---- inputs that name an output ----------------------------------------------------

struct PaletteRoleCase {
    const char* what;
    std::vector<std::string> args;
    const char* paletteLine;
    std::string output;  // on standard output
};

TEST(RunOutputs, APaletteStatementNamingAFileTheRunWritesRefusesTheRun) {
    const std::vector<PaletteRoleCase> cases = {
        {"the dependency file",
         {"-v0", "--depfile", "old.ZEM", "set.txt"},
         "*Palette old.ZEM",
         "  'old.ZEM' is this run's dependency file, not a palette archive.  Abort.\r\n"},
        {"the symbol file",
         {"-v0", "set.txt"},
         "*Palette set.ZEH",
         "  'set.ZEH' is this run's symbol file, not a palette archive.  Abort.\r\n"},
    };
    for (const PaletteRoleCase& c : cases) {
        TempDir dir;
        writeHero(dir.path());
        writeText(dir / "old.txt", "*Assign 16 [255,128,0] ORANGE\nhero.bmp\n");
        ASSERT_EQ(runZemBinary(dir.path(), {"old.txt"}).exitStatus, 0);
        writeText(dir / "set.txt", "hero.bmp\n");
        ASSERT_EQ(runZemBinary(dir.path(), {"set.txt"}).exitStatus, 0);
        writeText(dir / "set.txt", std::string(c.paletteLine) + "\nhero.bmp\n");
        const auto before = folderSnapshot(dir.path());
        const RunResult r = runZemBinary(dir.path(), c.args);
        EXPECT_EQ(r.exitStatus, 1) << c.what;
        EXPECT_EQ(r.output, c.output) << c.what;
        EXPECT_EQ(folderSnapshot(dir.path()), before) << c.what;
    }
}

// Outputs are compared by their resolved paths, an output and an input by the file:
// two outputs that merely share a device and inode (one replaced meanwhile by another
// run, its inode taken again) are no conflict.
TEST(RunOutputs, OutputsAreComparedByPathAndInputsByFile) {
    const auto file = [](FileRole role, const char* path, std::uint64_t inode) {
        FileIdentity identity;
        identity.kind = FileKind::Regular;
        identity.device = 1;
        identity.inode = inode;
        identity.normalisedPath = path;
        return RoleFile{role, path, identity};
    };
    const std::vector<RoleFile> reused = {
        file(FileRole::Settings, "/a/s.txt", 1), file(FileRole::Archive, "/a/s.ZEM", 7),
        file(FileRole::SymbolFile, "/a/s.ZEH", 8), file(FileRole::DependencyFile, "/a/s.d", 7)};
    EXPECT_FALSE(findRoleConflict(reused).has_value());
    const std::vector<RoleFile> samePath = {file(FileRole::Archive, "/a/s.ZEM", 7),
                                            file(FileRole::DependencyFile, "/a/s.ZEM", 9)};
    const std::optional<RoleConflict> conflict = findRoleConflict(samePath);
    ASSERT_TRUE(conflict.has_value());
    EXPECT_EQ(conflict->path, "/a/s.ZEM");
    EXPECT_STREQ(conflict->first, "archive");
    EXPECT_STREQ(conflict->second, "dependency file");
    const std::vector<RoleFile> linkedInput = {file(FileRole::Settings, "/a/s.txt", 7),
                                               file(FileRole::SymbolFile, "/a/u.pas", 7)};
    EXPECT_TRUE(findRoleConflict(linkedInput).has_value());
}

// ---- the standard descriptors ----------------------------------------------------------

struct DescriptorCase {
    const char* what;
    const char* redirections;  // for the shell that starts zem
    int exitStatus;
};

// A closed standard input or error is opened on the null device at start, so no
// output can take its number; a closed standard output still fails the run.
TEST(RunOutputs, ClosedStandardDescriptorsNeverBecomeAnOutput) {
    const std::vector<DescriptorCase> cases = {
        {"input closed", "<&- >/dev/null", 0},
        {"error closed", "2>&- >/dev/null", 0},
        {"input and error closed", "<&- 2>&- >/dev/null", 0},
        {"output closed", ">&- 2>/dev/null", 1},
        {"all closed", "<&- >&- 2>&-", 1},
    };
    for (const DescriptorCase& c : cases) {
        TempDir dir;
        writeHero(dir.path());
        // Warnings on standard error, and enough lines for them to be written early.
        writeText(dir / "w.txt", "*Ofset 1,2\n*BPP 15\n*R 5\nhero.bmp\n");
        const std::string command =
            "cd '" + dir.path().string() + "' && exec '" ZEM_BINARY "' -W -v0 w.txt " + c.redirections;
        const RunResult r = runProgram(dir.path(), "/bin/sh", {"-c", command});
        EXPECT_EQ(r.exitStatus, c.exitStatus) << c.what;
        if (c.exitStatus == 0) {
            EXPECT_TRUE(soundArchiveFile(dir / "w.ZEM")) << c.what;
            EXPECT_EQ(readText(dir / "w.ZEH").find("warning"), std::string::npos) << c.what;
        } else {
            EXPECT_FALSE(fs::exists(dir / "w.ZEM")) << c.what;
        }
    }
}

TEST(RunOutputs, HelpAndVersionToAFullDiskFail) {
    if (::access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "/dev/full is not available";
    }
    TempDir dir;
    for (const char* option : {"--help", "--version"}) {
        const std::string command = std::string("exec '" ZEM_BINARY "' ") + option + " >/dev/full";
        EXPECT_EQ(runProgram(dir.path(), "/bin/sh", {"-c", command}).exitStatus, 1) << option;
        const std::string good = std::string("exec '" ZEM_BINARY "' ") + option + " >/dev/null";
        EXPECT_EQ(runProgram(dir.path(), "/bin/sh", {"-c", good}).exitStatus, 0) << option;
    }
}

// ---- runs at the same time -------------------------------------------------------------

// While another process holds the output lock of the folder, a run converts but does
// not put its outputs in place; once the lock is let go, it does.
TEST(RunOutputs, ARunWaitsForTheOutputLockBeforePuttingItsOutputsInPlace) {
    TempDir dir;
    writeHero(dir.path());
    writeText(dir / "set.txt", "hero.bmp\n");
    std::optional<OutputLock> lock(std::in_place, (dir / "set.ZEM").string());
    ASSERT_TRUE(lock->held());
    const pid_t run = startProgram(dir.path(), ZEM_BINARY, {"set.txt"});
    EXPECT_TRUE(waitForLockWaiter(run)) << "the run waits for the lock";
    int status = 0;
    const pid_t ended = ::waitpid(run, &status, WNOHANG);
    EXPECT_EQ(ended, 0) << "the run ended while the lock was held";
    EXPECT_FALSE(fs::exists(dir / "set.ZEM"));
    lock.reset();
    if (ended == 0) {
        status = waitForProgram(run);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(soundArchiveFile(dir / "set.ZEM"));
}

// Runs of two different settings files writing the same outputs at once: whichever
// wins, its archive, symbol file and dependency file come from the same run.
TEST(RunOutputs, ConcurrentRunsLeaveOutputsOfOneRun) {
    TempDir dir;
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    fs::create_directories(dir / "out");
    writeBytes(dir / "a/hero.bmp", makeBmp8(64, 64, 1, kTwoColors));
    writeBytes(dir / "b/hero.bmp", makeBmp8(64, 64, 1, kTwoColors));
    writeText(dir / "a/set.txt", "%8\nhero.bmp\n");   // 64 patterns
    writeText(dir / "b/set.txt", "%16\nhero.bmp\n");  // 16 patterns
    constexpr int kRuns = 8;
    for (int round = 0; round < 10; ++round) {
        std::vector<pid_t> runs;
        for (int n = 0; n < kRuns; ++n) {
            const char* settings = n % 2 == 0 ? "a/set.txt" : "b/set.txt";
            runs.push_back(
                startProgram(dir.path(), ZEM_BINARY, {"--output-dir", "out", "--depfile", "out/set.d", settings}));
        }
        for (const pid_t run : runs) {
            const int status = waitForProgram(run);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << round;
        }
        ArchiveContents contents;
        ASSERT_TRUE(soundArchiveFile(dir / "out/set.ZEM", &contents)) << round;
        const std::string header = readText(dir / "out/set.ZEH");
        const std::string depfile = readText(dir / "out/set.d");
        const bool fromA = depfile.find("a/hero.bmp") != std::string::npos;
        EXPECT_NE(fromA, depfile.find("b/hero.bmp") != std::string::npos) << depfile;
        const std::string total = fromA ? "ZEM_SET_TOTAL 64" : "ZEM_SET_TOTAL 16";
        EXPECT_NE(header.find(total), std::string::npos) << round << ": header " << header << " depfile " << depfile;
        EXPECT_EQ(contents.patterns.size(), fromA ? 64U : 16U) << round;
    }
}

}  // namespace
}  // namespace zem::test
