// End-to-end tests of what a run may do to the files around it: outputs replaced
// whole or not at all, no run writing over one of its own inputs, every failure
// reported as one, and interrupted runs leaving the previous outputs as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/interrupt_cleanup.hpp"
#include "support/archive_check.hpp"
#include "support/bmp_fixture.hpp"
#include "support/process.hpp"
#include "support/test_support.hpp"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::uint8_t> kTwoColors = {0, 0, 0, 0, 255, 255, 255, 0};

// A folder holding a settings file over one small sheet and the outputs of an earlier
// completed run of it (with an error file), the "previous outputs" of every test.
struct PreviousRun {
    TempDir dir;
    std::map<std::string, Bytes> before;

    explicit PreviousRun(const std::string& settings = "%8\nhero.bmp\n") {
        writeBytes(dir / "hero.bmp", makeBmp8(16, 8, 1, kTwoColors));
        writeText(dir / "set.txt", settings);
        const RunResult r = runZemBinary(dir.path(), {"-oerr.txt", "set.txt"});
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_TRUE(soundArchiveFile(dir / "set.ZEM"));
        before = folderSnapshot(dir.path());
    }
};

// ---- two roles on one file ----

struct RoleCase {
    const char* what;
    std::vector<std::string> args;
    std::string line;  // the one line on standard output
};

TEST(OutputSafety, FilesWithTwoRolesRefuseTheRunBeforeAnythingIsCreated) {
    const std::vector<RoleCase> cases = {
        {"-o s.txt", {"-o", "s.txt", "s.txt"}, "Error: 's.txt' is both the settings file and the error file.\r\n"},
        {"-os.txt", {"-os.txt", "s.txt"}, "Error: 's.txt' is both the settings file and the error file.\r\n"},
        {"-o ./s.txt", {"-o", "./s.txt", "s.txt"}, "Error: 's.txt' is both the settings file and the error file.\r\n"},
        {"-o sub\\..\\s.txt",
         {"-osub\\..\\s.txt", "s.txt"},
         "Error: 's.txt' is both the settings file and the error file.\r\n"},
        {"-o the archive", {"-o", "s.ZEM", "s.txt"}, "Error: 's.ZEM' is both the error file and the archive.\r\n"},
        {"-o the header", {"-os.ZEH", "s.txt"}, "Error: 's.ZEH' is both the error file and the symbol file.\r\n"},
        {"-o the unit",
         {"-p", "-oZEM_s.pas", "s.txt"},
         "Error: 'ZEM_s.pas' is both the error file and the symbol file.\r\n"},
        {"settings file is the archive", {"s.ZEM"}, "Error: 's.ZEM' is both the settings file and the archive.\r\n"},
        {"settings file is the header", {"s.ZEH"}, "Error: 's.ZEH' is both the settings file and the symbol file.\r\n"},
        {"unit linked to the settings file",
         {"-p", "u.txt"},
         "Error: 'u.txt' is both the settings file and the symbol file.\r\n"},
        {"error file not there yet",
         {"-o", "new.log", "new.log"},
         "Error: 'new.log' is both the settings file and the error file.\r\n"},
    };
    for (const RoleCase& c : cases) {
        TempDir dir;
        fs::create_directory(dir / "sub");
        writeText(dir / "s.txt", "; keep me\n");
        writeText(dir / "s.ZEM", "; settings named like an archive\n");
        writeText(dir / "s.ZEH", "; settings named like a header\n");
        writeText(dir / "u.txt", "; a unit links here\n");
        fs::create_hard_link(dir / "u.txt", dir / "ZEM_u.pas");
        const auto before = folderSnapshot(dir.path());
        const RunResult r = runZemBinary(dir.path(), c.args);
        EXPECT_EQ(r.exitStatus, 1) << c.what;
        EXPECT_EQ(r.output, c.line) << c.what;
        EXPECT_EQ(folderSnapshot(dir.path()), before) << c.what;
    }
}

struct ImageRoleCase {
    const char* what;
    std::vector<std::string> args;
    const char* settingsPath;
    const char* imageLine;
    std::string output;
};

TEST(OutputSafety, AnImageLineNamingARunFileRefusesTheRunAndLeavesTheFiles) {
    const std::vector<ImageRoleCase> cases = {
        {"the archive",
         {"-v0", "set.txt"},
         "set.txt",
         "set.ZEM",
         "  'set.ZEM' is this run's archive, not an image.  Abort.\r\n"},
        {"the header",
         {"-v0", "set.txt"},
         "set.txt",
         "set.ZEH",
         "  'set.ZEH' is this run's symbol file, not an image.  Abort.\r\n"},
        {"the header found through the settings folder",
         {"-v0", "sub/other.txt"},
         "sub/other.txt",
         "other.ZEH",
         "  'sub/other.ZEH' is this run's symbol file, not an image.  Abort.\r\n"},
        {"the error file",
         {"-v0", "-o", "hero.bmp", "set.txt"},
         "set.txt",
         "hero.bmp",
         "Error: the error file 'hero.bmp' is one of the images; it was not written.\r\n"},
    };
    for (const ImageRoleCase& c : cases) {
        PreviousRun previous;
        const fs::path& dir = previous.dir.path();
        fs::create_directory(dir / "sub");
        writeText(dir / c.settingsPath, "; outputs of an earlier run\n");
        ASSERT_EQ(runZemBinary(dir, {c.settingsPath}).exitStatus, 0);
        writeText(dir / c.settingsPath, std::string("%8\n") + c.imageLine + "\n");
        const auto before = folderSnapshot(dir);
        const RunResult r = runZemBinary(dir, c.args);
        EXPECT_EQ(r.exitStatus, 1) << c.what;
        EXPECT_EQ(r.output, c.output) << c.what;
        EXPECT_EQ(folderSnapshot(dir), before) << c.what;
    }
}

// ---- outputs replaced whole ----

TEST(OutputSafety, AReaderOfTheOldOutputsKeepsSeeingThemWhole) {
    PreviousRun previous;
    const fs::path& dir = previous.dir.path();
    std::ifstream heldArchive(dir / "set.ZEM", std::ios::binary);
    std::ifstream heldHeader(dir / "set.ZEH", std::ios::binary);
    writeText(dir / "set.txt", "%4\nhero.bmp\n");
    ASSERT_EQ(runZemBinary(dir, {"set.txt"}).exitStatus, 0);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(heldArchive), {}), previous.before.at("set.ZEM"));
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(heldHeader), {}), previous.before.at("set.ZEH"));
    EXPECT_NE(readBytes(dir / "set.ZEM"), previous.before.at("set.ZEM"));
    EXPECT_TRUE(soundArchiveFile(dir / "set.ZEM"));
    EXPECT_TRUE(hiddenEntries(dir).empty());
}

TEST(OutputSafety, AFailedRunRemovesItsTemporaryFilesAndDeletesTheOutputs) {
    PreviousRun previous;
    const fs::path& dir = previous.dir.path();
    writeText(dir / "set.txt", "%8\nhero.bmp\nmissing.bmp\n");
    const RunResult r = runZemBinary(dir, {"-oerr.txt", "set.txt"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_FALSE(fs::exists(dir / "set.ZEM"));
    EXPECT_FALSE(fs::exists(dir / "set.ZEH"));
    EXPECT_NE(readText(dir / "err.txt").find("could not open  Abort."), std::string::npos);
    EXPECT_TRUE(hiddenEntries(dir).empty());
}

TEST(OutputSafety, ALinkedOutputHasItsTargetReplacedWhole) {
    PreviousRun previous;
    const fs::path& dir = previous.dir.path();
    fs::create_directory(dir / "real");
    fs::rename(dir / "set.ZEM", dir / "real/set.ZEM");
    fs::create_symlink("real/set.ZEM", dir / "set.ZEM");

    // The file the link leads to is the output: a failed run deletes it, not the link.
    writeText(dir / "set.txt", "%4\nhero.bmp\nmissing.bmp\n");
    EXPECT_EQ(runZemBinary(dir, {"set.txt"}).exitStatus, 1);
    EXPECT_TRUE(fs::is_symlink(dir / "set.ZEM")) << "the link stays";
    EXPECT_FALSE(fs::exists(dir / "real/set.ZEM")) << "the stale output it leads to is gone";

    writeText(dir / "set.txt", "%4\nhero.bmp\n");
    EXPECT_EQ(runZemBinary(dir, {"set.txt"}).exitStatus, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "set.ZEM"));
    EXPECT_TRUE(soundArchiveFile(dir / "real/set.ZEM"));
    EXPECT_NE(readBytes(dir / "real/set.ZEM"), previous.before.at("set.ZEM"));
    EXPECT_TRUE(hiddenEntries(dir).empty());
}

TEST(OutputSafety, APaletteStatementNamingTheRunsOwnArchiveReadsThePreviousOne) {
    PreviousRun previous("*Assign 16 [255,128,0] ORANGE\n%8\nhero.bmp\n");
    const fs::path& dir = previous.dir.path();
    writeText(dir / "set.txt", "*Palette set.ZEM\n%8\nhero.bmp\n");
    const RunResult r = runZemBinary(dir, {"-v0", "set.txt"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output.rfind("\r\nTotal ", 0), 0U) << "no import message before the totals: " << r.output;
    ArchiveContents contents;
    ASSERT_TRUE(soundArchiveFile(dir / "set.ZEM", &contents));
    EXPECT_EQ(contents.palette[16].red, 255);
    EXPECT_EQ(contents.palette[16].green, 128);
    EXPECT_EQ(contents.palette[16].blue, 0);
}

TEST(OutputSafety, TwoRunsWritingTheSameOutputsAtOnceEachLeaveACompleteArchive) {
    TempDir dir;
    // About the same work for both, in records of different sizes: written into one
    // file at once, their bytes would interleave.
    writeBytes(dir / "big.bmp", makeBmp8(2048, 2048, 1, kTwoColors));
    writeText(dir / "set.txt", "%16\nbig.bmp\n");
    writeText(dir / "set.cfg", "%32,16\nbig.bmp\n");
    for (int round = 0; round < 4; ++round) {
        const pid_t first = startProgram(dir.path(), ZEM_BINARY, {"set.txt"});
        const pid_t second = startProgram(dir.path(), ZEM_BINARY, {"set.cfg"});
        const int firstStatus = waitForProgram(first);
        const int secondStatus = waitForProgram(second);
        EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << round;
        EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0) << round;
        EXPECT_TRUE(soundArchiveFile(dir / "set.ZEM")) << round;
#ifdef ZEM_HAVE_ZEMDUMP
        EXPECT_EQ(runProgram(dir.path(), ZEMDUMP_BINARY, {"--check", "set.ZEM"}).exitStatus, 0) << round;
#endif
        EXPECT_TRUE(hiddenEntries(dir.path()).empty()) << round;
        fs::remove(dir / "set.ZEM");
        fs::remove(dir / "set.ZEH");
    }
}

// ---- interrupted runs ----

// Makes the settings file a named pipe: a run reads the lines the test writes into it
// and then waits for more for as long as the test keeps its end open.
void makeSettingsPipe(const fs::path& dir) {
    fs::remove(dir / "set.txt");
    ASSERT_EQ(::mkfifo((dir / "set.txt").c_str(), 0600), 0);
}

// Writes `lines` into the settings pipe once a run has opened it; the pipe's end, which
// the caller closes, or -1.
int feedSettings(const fs::path& dir, const std::string& lines) {
    return writePipeOnceRead(dir / "set.txt", lines);
}

TEST(OutputSafety, AnInterruptedRunRemovesItsTemporaryFilesAndKeepsThePreviousOutputs) {
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        PreviousRun previous;
        const fs::path& dir = previous.dir.path();
        // The run converts the image and then waits for the settings' next line.
        makeSettingsPipe(dir);
        const auto before = folderSnapshot(dir);
        const pid_t pid = startProgram(dir, ZEM_BINARY, {"-oerr.txt", "set.txt"});
        const int settings = feedSettings(dir, "%8\nhero.bmp\n");
        EXPECT_GE(settings, 0) << signalNumber;
        EXPECT_TRUE(waitForHiddenEntries(dir, 3)) << "archive, symbol file and error file under way";
        ::kill(pid, signalNumber);
        const int status = waitForProgram(pid);
        if (settings >= 0) {
            ::close(settings);  // only now: the settings ending would let the run finish
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << signalNumber;
        EXPECT_EQ(folderSnapshot(dir), before) << signalNumber;
    }
}

// Interrupts a run whose archive is larger than the write-behind buffer, so that its
// writer has a thread of its own (on a host with two cores or more) while the run reads
// and writes: during the conversion (the run reads its settings from a pipe the test
// keeps open while it signals), during a write of the archive and during the commit (the run
// signals itself there, ZEM_TEST_INTERRUPT), once or six times.
struct InterruptCase {
    const char* what;
    std::string moment;  // ZEM_TEST_INTERRUPT; empty: the test signals during the conversion
    int signals;         // SIGINTs the test sends
    bool completes;      // exit 0 with every output new; otherwise SIGINT with every output as before
};

TEST(OutputSafety, AnInterruptLeavesNoTemporaryFileAndEitherEveryOutputNewOrEveryOutputAsBefore) {
    const std::vector<InterruptCase> cases = {
        {"during the conversion", "", 1, false},
        {"six times during the conversion", "", 6, false},
        {"during a write of the archive", "write", 0, false},
        {"six times during a write of the archive", "write*6", 0, false},
        {"during the commit", "commit", 0, true},
        {"six times during the commit", "commit*6", 0, true},
    };
    const Bytes big = makeBmp8(2048, 2048, 1, kTwoColors);
    // The new outputs: an uninterrupted run of the same files.
    PreviousRun reference;
    writeBytes(reference.dir / "big.bmp", big);
    writeText(reference.dir / "set.txt", "%8\nhero.bmp\n%16\nbig.bmp\n");
    const RunResult completed = runZemBinary(reference.dir.path(), {"-oerr.txt", "set.txt"});
    ASSERT_EQ(completed.exitStatus, 0) << readText(reference.dir / "err.txt");
    ASSERT_GT(fs::file_size(reference.dir / "set.ZEM"), std::uintmax_t{2} << 20) << "larger than two buffers";
    const auto newOutputs = folderSnapshot(reference.dir.path());

    for (const InterruptCase& c : cases) {
        PreviousRun previous;
        const fs::path& dir = previous.dir.path();
        writeBytes(dir / "big.bmp", big);
        writeText(dir / "set.txt", "%8\nhero.bmp\n%16\nbig.bmp\n");
        ProgramSetup setup;
        if (c.moment.empty()) {
            makeSettingsPipe(dir);
        } else {
            setup.environment.push_back(std::string(kTestInterruptVariable) + "=" + c.moment);
        }
        const auto before = folderSnapshot(dir);
        const pid_t pid = startProgram(dir, ZEM_BINARY, {"-oerr.txt", "set.txt"}, setup);
        int settings = -1;
        if (c.moment.empty()) {
            settings = feedSettings(dir, "%8\nhero.bmp\n%16\nbig.bmp\n");
            EXPECT_GE(settings, 0) << c.what;
            EXPECT_TRUE(waitForHiddenEntries(dir, 3)) << c.what;
        }
        for (int sent = 0; sent < c.signals; ++sent) {
            ::kill(pid, SIGINT);
        }
        const int status = waitForProgram(pid);
        if (settings >= 0) {
            ::close(settings);  // only now: the settings ending would let the run finish
        }
        EXPECT_TRUE(hiddenEntries(dir).empty()) << c.what;
        if (c.completes) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": " << status;
            EXPECT_EQ(folderSnapshot(dir), newOutputs) << c.what;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << c.what << ": " << status;
            EXPECT_EQ(folderSnapshot(dir), before) << c.what;
        }
    }
}

// ---- what a killed run leaves ----

TEST(OutputSafety, TheNextRunRemovesTheTemporaryFilesOfAKilledRunButNotThoseOfARunningOne) {
    PreviousRun previous;
    const fs::path& dir = previous.dir.path();
    const std::string ended = std::to_string(endedProcess());
    const std::string running = std::to_string(::getpid());
    const std::vector<std::string> stale = {".set.ZEM." + ended + "-0.tmp", ".set.ZEH." + ended + "-1.tmp",
                                            ".err.txt." + ended + "-2.tmp"};
    const std::vector<std::string> kept = {".set.ZEM." + running + "-0.tmp", ".set.ZEM." + ended + "-0.tmp.bak",
                                           ".hero.bmp." + ended + "-0.tmp"};
    for (const std::string& name : stale) {
        writeText(dir / name, "left by a killed run");
    }
    for (const std::string& name : kept) {
        writeText(dir / name, "not a stale temporary file of an output");
    }
    EXPECT_EQ(runZemBinary(dir, {"-oerr.txt", "set.txt"}).exitStatus, 0);
    for (const std::string& name : stale) {
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
    for (const std::string& name : kept) {
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    }
}

// ---- no failure reported as success ----

struct SettingsCase {
    const char* what;
    std::string settingsTarget;  // what set.txt is: "folder" or a file it links to
    std::string output;
};

TEST(OutputSafety, SettingsThatCannotBeReadToTheirEndFailTheRun) {
    const std::string usage = std::string(kIdentPrefix) + "<IDENT>\r\nusage: zem [-v] [-o <error file>] <filename>\r\n";
    std::vector<SettingsCase> cases = {{"a folder", "folder", "file 'set.txt' could not open\r\n" + usage}};
    if (::access("/proc/self/mem", R_OK) == 0) {
        // Reading a process's memory from offset 0 fails with an I/O error.
        cases.push_back({"a read error", "/proc/self/mem", "Error: 'set.txt' could not be read.\r\n"});
    } else {
        std::cout << "/proc/self/mem is not available: the read error case is skipped\n";
    }
    for (const SettingsCase& c : cases) {
        TempDir dir;
        if (c.settingsTarget == "folder") {
            fs::create_directory(dir / "set.txt");
        } else {
            fs::create_symlink(c.settingsTarget, dir / "set.txt");
        }
        const RunResult r = runZemBinary(dir.path(), {"set.txt"});
        EXPECT_EQ(r.exitStatus, 1) << c.what;
        EXPECT_EQ(normaliseIdent(r.output), c.output) << c.what;
        EXPECT_FALSE(fs::exists(dir / "set.ZEM")) << c.what;
        EXPECT_FALSE(fs::exists(dir / "set.ZEH")) << c.what;
        EXPECT_TRUE(hiddenEntries(dir.path()).empty()) << c.what;
    }
}

struct LostOutputCase {
    const char* what;
    bool closedPipe;     // else a full disk
    bool keepsPrevious;  // else the outputs are deleted, as after any failure
};

TEST(OutputSafety, StandardOutputThatCannotBeWrittenFailsTheRun) {
    const std::vector<LostOutputCase> cases = {
        {"a pipe whose reader has gone: interrupted", true, true},
        {"a full disk: failed", false, false},
    };
    for (const LostOutputCase& c : cases) {
        int fds[2] = {-1, -1};
        if (c.closedPipe) {
            ASSERT_EQ(::pipe(fds), 0);
            ::close(fds[0]);
            fds[0] = fds[1];
        } else if ((fds[0] = ::open("/dev/full", O_WRONLY)) < 0) {
            std::cout << "/dev/full is not available: the full disk case is skipped\n";
            continue;
        }
        PreviousRun previous;
        const fs::path& dir = previous.dir.path();
        const fs::path errors = dir.parent_path() / (dir.filename().string() + ".stderr");
        // The progress line of the image goes to standard output.
        const pid_t pid = startProgram(dir, ZEM_BINARY, {"set.txt"}, {.stdoutFd = fds[0], .errors = errors});
        ::close(fds[0]);
        const int status = waitForProgram(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.what;
        EXPECT_EQ(readText(errors), "Error: standard output could not be written.\n") << c.what;
        if (c.keepsPrevious) {
            EXPECT_EQ(readBytes(dir / "set.ZEM"), previous.before.at("set.ZEM")) << c.what;
            EXPECT_EQ(readBytes(dir / "set.ZEH"), previous.before.at("set.ZEH")) << c.what;
        } else {
            EXPECT_FALSE(fs::exists(dir / "set.ZEM")) << c.what;
            EXPECT_FALSE(fs::exists(dir / "set.ZEH")) << c.what;
        }
        EXPECT_TRUE(hiddenEntries(dir).empty()) << c.what;
        fs::remove(errors);
    }
}

}  // namespace
}  // namespace zem::test
