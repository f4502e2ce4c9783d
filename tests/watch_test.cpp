// End-to-end tests of zem --watch as a user meets it: the real binary started in a
// temporary folder, its images changed in place, by an editor's rename or by a file
// that would be found first, its settings file changed; each new archive awaited by
// polling with a deadline and compared with the archive of a single run on the same
// files; broken images, interrupts between and during runs.
#include "driver/watch.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driver/command_line.hpp"
#include "platform/file_watcher.hpp"
#include "support/bmp_fixture.hpp"
#include "support/process.hpp"
#include "support/test_support.hpp"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

// BMP palette entries of four bytes, in the order blue, green, red, reserved: index 0 is black and
// index 1 white.
const std::vector<std::uint8_t> kTwoColors = {0, 0, 0, 0, 255, 255, 255, 0};
// Differs from kTwoColors in entry 1 alone: 0, 0, 255 is red in BMP's blue-green-red order.
const std::vector<std::uint8_t> kOtherColors = {0, 0, 0, 0, 0, 0, 255, 0};

// With the settings line "%8" this 16-wide image gives a run of 2 patterns, the count a later test
// looks for in the output.
Bytes firstHero() {
    return makeBmp8(16, 8, 1, kTwoColors);
}

// Twice as wide as firstHero and of another color, so a run gives 4 patterns instead of 2 and an
// archive shows which image it was made from.
Bytes secondHero() {
    return makeBmp8(32, 8, 1, kOtherColors);
}

// The outputs of a single run of `args` over `files` (relative name and bytes), by name.
std::map<std::string, Bytes> singleRun(const std::map<std::string, Bytes>& files,
                                       const std::vector<std::string>& args = {"set.txt"}) {
    // The reference run gets a folder of its own, so it can neither disturb a watched folder nor
    // pick up the watcher's outputs.
    const TempDir dir;
    for (const auto& [name, bytes] : files) {
        fs::create_directories((dir / name).parent_path());
        writeBytes(dir / name, bytes);
    }
    const RunResult result = runZemBinary(dir.path(), args);
    // ASSERT_EQ needs a function that returns void, so a failed run is reported here and the
    // function still returns what was written.
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    std::map<std::string, Bytes> outputs;
    for (auto& [name, bytes] : folderSnapshot(dir.path())) {
        // Inputs are told from outputs by name and folders are dropped. With set.txt and hero.bmp
        // given, set.ZEM and set.ZEH remain; an input the run rewrote would not be listed.
        if (files.count(name) == 0 && fs::is_regular_file(dir / name)) {
            outputs.emplace(name, std::move(bytes));
        }
    }
    return outputs;
}

// One byte per character, with no terminating zero, so the bytes equal what writeText puts in a
// file for the same text.
Bytes asBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A `zem --messages=en --watch ...` running in a folder of its own, its standard
// output kept in a file beside the folder.
class Watcher {
public:
    // Lays out the files but starts nothing, so a test can still add to the folder, such as a
    // named pipe, before start().
    explicit Watcher(const std::map<std::string, Bytes>& files) {
        for (const auto& [name, bytes] : files) {
            // For a name without a folder the parent is `dir` itself; create_directories accepts a
            // folder that exists already.
            fs::create_directories((dir / name).parent_path());
            writeBytes(dir / name, bytes);
        }
    }
    // Covers tests that leave through a failed ASSERT before stop(). The process is killed and
    // reaped here, before the members are destroyed and their folders go. The check on pid_
    // matters: kill with -1 would signal every process this user may signal.
    ~Watcher() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitForProgram(pid_);
        }
    }
    // A copy would hold the same process id, and both destructors would kill and wait for it.
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    void start(const std::vector<std::string>& options = {}, const std::string& settings = "set.txt") {
        // The language is fixed because the tests look for English text in both streams.
        std::vector<std::string> args = {"--messages=en", "--watch"};
        args.insert(args.end(), options.begin(), options.end());
        // The settings file goes last, after the caller's options.
        args.push_back(settings);
        ProgramSetup setup;
        // Truncation keeps lines of an earlier start out of the count that runs() makes. This
        // process needs the descriptor just for the start and closes it right after.
        setup.stdoutFd = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // Both streams go to a second folder: in `dir` they would show up in the snapshots and be
        // written inside a watched folder.
        setup.errors = captures_ / "stderr";
        pid_ = startProgram(dir.path(), ZEM_BINARY, args, setup);
        ::close(setup.stdoutFd);
    }

    std::string output() const { return readText(output_); }
    // What it wrote on standard error: failures and warnings.
    std::string errors() const { return readText(captures_ / "stderr"); }

    // The runs that have ended, by the watcher's line after each.
    int runs() const {
        // The output is read once, so both marks are counted in the same state of the file.
        const std::string text = output();
        int count = 0;
        // A run that ends well and one that fails both count. After one good and one broken image
        // the text holds one mark of each kind, and the result is 2.
        for (const std::string& mark : {std::string(" completed: "), std::string(" failed: ")}) {
            for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
                ++count;
            }
        }
        return count;
    }
    // Asks for at least `count`, since another run may end between two polls and an exact match
    // could then be missed. False means the deadline passed.
    bool waitForRuns(int count) const {
        return waitUntil([this, count] { return runs() >= count; });
    }
    bool waitForFile(const std::string& name, const Bytes& bytes) const {
        return waitUntil([this, &name, &bytes] { return readBytes(dir / name) == bytes; });
    }
    // The files must match within a single poll; an old or half-written one just leads to another
    // poll. Files not named in the map are not looked at, and an empty map is satisfied at once,
    // so what the map holds decides what is proved.
    bool waitForOutputs(const std::map<std::string, Bytes>& outputs) const {
        return waitUntil([this, &outputs] {
            for (const auto& [name, bytes] : outputs) {
                if (readBytes(dir / name) != bytes) {
                    return false;
                }
            }
            return true;
        });
    }

    // Sends `signalNumber` and waits for the end; the raw wait status.
    int stop(int signalNumber) {
        ::kill(pid_, signalNumber);
        // start() must have come first. The raw status is kept because callers tell an exit from a
        // death by signal.
        const int status = waitForProgram(pid_);
        // The process is reaped and its number may be given to another one, so the destructor must
        // not signal it again.
        pid_ = -1;
        return status;
    }

    TempDir dir;

private:
    // Declared before output_, whose initializer uses it; members are initialized in the order of
    // their declaration.
    TempDir captures_;
    fs::path output_ = captures_ / "stdout";
    pid_t pid_ = -1;
};

// WEXITSTATUS has a meaning only after a normal exit, so a process ended by a signal fails this
// check even for code 0.
bool exitedWith(int status, int code) {
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

const std::string kSettings = "%8\nhero.bmp\n";

TEST(Watch, AChangedImageGivesTheArchiveOfASingleRunAndTermEndsWithItsStatus) {
    Watcher watcher({{"set.txt", asBytes(kSettings)}, {"hero.bmp", firstHero()}});
    watcher.start();
    // The change must come after the first run has ended. Otherwise that run could already read
    // the new image, and no second run would be there to wait for.
    ASSERT_TRUE(watcher.waitForRuns(1)) << watcher.output();
    EXPECT_EQ(folderSnapshot(watcher.dir.path()).at("set.ZEM"),
              singleRun({{"set.txt", asBytes(kSettings)}, {"hero.bmp", firstHero()}}).at("set.ZEM"));

    writeBytes(watcher.dir / "hero.bmp", secondHero());
    const auto expected = singleRun({{"set.txt", asBytes(kSettings)}, {"hero.bmp", secondHero()}});
    EXPECT_TRUE(watcher.waitForOutputs(expected)) << watcher.output();
    // The outputs can be in place before the line about the run is written, so the text below is
    // searched after this wait.
    EXPECT_TRUE(watcher.waitForRuns(2)) << watcher.output();
    // The first run had 2 patterns, so 4 can come from the run on the changed image alone.
    EXPECT_NE(watcher.output().find(" completed: 4 patterns, "), std::string::npos) << watcher.output();

    EXPECT_TRUE(exitedWith(watcher.stop(SIGTERM), 0));
    // Outputs under way are hidden entries in this folder; none may be left once the watch has
    // ended.
    EXPECT_TRUE(hiddenEntries(watcher.dir.path()).empty());
}

TEST(Watch, AnEditorSavingByANewFileRenamedOverTheImageIsSeen) {
    Watcher watcher({{"set.txt", asBytes(kSettings)}, {"hero.bmp", firstHero()}});
    watcher.start();
    ASSERT_TRUE(watcher.waitForRuns(1)) << watcher.output();
    writeBytes(watcher.dir / ".hero.bmp.swp", secondHero());
    // The name now leads to another file, while the old file itself was not written to. The change
    // shows in the folder, not in the file first opened.
    fs::rename(watcher.dir / ".hero.bmp.swp", watcher.dir / "hero.bmp");
    EXPECT_TRUE(watcher.waitForOutputs(singleRun({{"set.txt", asBytes(kSettings)}, {"hero.bmp", secondHero()}})))
        << watcher.output();
    EXPECT_TRUE(exitedWith(watcher.stop(SIGINT), 0));
}

TEST(Watch, ABrokenImageFailsTheRunKeepsTheLastGoodOutputsAndTheWatchGoesOn) {
    Watcher watcher({{"set.txt", asBytes(kSettings)}, {"hero.bmp", firstHero()}});
    watcher.start();
    ASSERT_TRUE(watcher.waitForRuns(1)) << watcher.output();
    // Taken between the good run and the broken one, to compare the kept outputs with.
    const auto good = folderSnapshot(watcher.dir.path());

    writeText(watcher.dir / "hero.bmp", "no picture");
    ASSERT_TRUE(watcher.waitForRuns(2)) << watcher.output();
    const std::string output = watcher.output();
    EXPECT_NE(
        watcher.errors().find("set.txt:2: error: hero.bmp: 'hero.bmp' is not a BMP, PNG, Aseprite or BFNT+ file\n"),
        std::string::npos)
        << watcher.errors();
    EXPECT_NE(output.find(" failed: 0 patterns, "), std::string::npos) << output;
    EXPECT_NE(output.find(" (the last good outputs are kept)\n"), std::string::npos) << output;
    auto now = folderSnapshot(watcher.dir.path());
    // The outputs are compared one by one because the whole snapshots must differ: hero.bmp now
    // holds other bytes.
    EXPECT_EQ(now.at("set.ZEM"), good.at("set.ZEM"));
    EXPECT_EQ(now.at("set.ZEH"), good.at("set.ZEH"));

    writeBytes(watcher.dir / "hero.bmp", secondHero());
    EXPECT_TRUE(watcher.waitForOutputs(singleRun({{"set.txt", asBytes(kSettings)}, {"hero.bmp", secondHero()}})))
        << watcher.output();
    EXPECT_TRUE(watcher.waitForRuns(3)) << watcher.output();
    // The second run failed and the third succeeded, and the status is 0: a later good run
    // replaces the failure.
    EXPECT_TRUE(exitedWith(watcher.stop(SIGINT), 0));
    EXPECT_TRUE(hiddenEntries(watcher.dir.path()).empty());
}

TEST(Watch, AnInterruptAfterAFailedRunEndsWithItsStatus) {
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        Watcher watcher({{"set.txt", asBytes(kSettings)}, {"hero.bmp", firstHero()}});
        watcher.start();
        ASSERT_TRUE(watcher.waitForRuns(1)) << watcher.output();
        writeText(watcher.dir / "hero.bmp", "no picture");
        ASSERT_TRUE(watcher.waitForRuns(2)) << watcher.output();
        // The last run to end was the failed one, so its status 1 is returned although the first
        // run succeeded.
        EXPECT_TRUE(exitedWith(watcher.stop(signalNumber), 1)) << signalNumber;
        EXPECT_TRUE(hiddenEntries(watcher.dir.path()).empty()) << signalNumber;
    }
}

TEST(Watch, ChangedSettingsAreRunAndTheirNewImagesWatched) {
    // art/items.bmp is there from the start but not yet named in the settings, so the first run
    // has nothing to do with it.
    Watcher watcher({{"set.txt", asBytes(kSettings)}, {"hero.bmp", firstHero()}, {"art/items.bmp", firstHero()}});
    watcher.start();
    ASSERT_TRUE(watcher.waitForRuns(1)) << watcher.output();
    const std::string settings = kSettings + "art/items.bmp\n";
    writeText(watcher.dir / "set.txt", settings);
    EXPECT_TRUE(watcher.waitForOutputs(
        singleRun({{"set.txt", asBytes(settings)}, {"hero.bmp", firstHero()}, {"art/items.bmp", firstHero()}})))
        << watcher.output();
    ASSERT_TRUE(watcher.waitForRuns(2)) << watcher.output();

    // The new image's folder is watched once the line after the run is written.
    writeBytes(watcher.dir / "art/items.bmp", secondHero());
    EXPECT_TRUE(watcher.waitForOutputs(
        singleRun({{"set.txt", asBytes(settings)}, {"hero.bmp", firstHero()}, {"art/items.bmp", secondHero()}})))
        << watcher.output();
    EXPECT_TRUE(exitedWith(watcher.stop(SIGTERM), 0));
}

TEST(Watch, AnImageThatWouldBeFoundFirstCountsOnceItIsThere) {
    // Run from the folder above the settings file: "hero.bmp" is looked for there
    // first, then beside the settings file, where it is.
    Watcher watcher({{"art/set.txt", asBytes(kSettings)}, {"art/hero.bmp", firstHero()}});
    watcher.start({}, "art/set.txt");
    ASSERT_TRUE(watcher.waitForRuns(1)) << watcher.output();
    ASSERT_TRUE(fs::exists(watcher.dir / "art/set.ZEM"));

    // This file did not exist during the first run, so the watch must also cover names that were
    // looked for and not found.
    writeBytes(watcher.dir / "hero.bmp", secondHero());
    // The reference folder holds both images and runs from the upper folder too, so it settles by
    // the same search which one is used.
    const auto expected =
        singleRun({{"art/set.txt", asBytes(kSettings)}, {"art/hero.bmp", firstHero()}, {"hero.bmp", secondHero()}},
                  {"art/set.txt"});
    EXPECT_TRUE(watcher.waitForOutputs(expected)) << watcher.output();
    EXPECT_TRUE(exitedWith(watcher.stop(SIGTERM), 0));
}

TEST(Watch, ASettingsFileThatIsNotThereYetIsRunOnceItIs) {
    Watcher watcher({{"hero.bmp", firstHero()}});
    watcher.start();
    // A run that could not even open its settings file still ends with a line and is counted.
    ASSERT_TRUE(watcher.waitForRuns(1)) << watcher.output();
    EXPECT_NE(watcher.errors().find("zem: error: set.txt: cannot open the settings file: No such file or directory\n"),
              std::string::npos)
        << watcher.errors();
    writeText(watcher.dir / "set.txt", kSettings);
    EXPECT_TRUE(watcher.waitForOutputs(singleRun({{"set.txt", asBytes(kSettings)}, {"hero.bmp", firstHero()}})))
        << watcher.output();
    EXPECT_TRUE(watcher.waitForRuns(2)) << watcher.output();
    EXPECT_TRUE(exitedWith(watcher.stop(SIGTERM), 0));
}

TEST(Watch, OutputFolderDependencyFileAndPascalUnitAreWrittenAsByASingleRun) {
    const std::vector<std::string> options = {"-p", "--output-dir", "out", "--depfile", "out/set.d"};
    // The empty out/.keep is there so that the folder "out" gets created. Being an input, it is
    // left out of the outputs singleRun returns.
    Watcher watcher({{"set.txt", asBytes(kSettings)}, {"hero.bmp", firstHero()}, {"out/.keep", {}}});
    watcher.start(options);
    ASSERT_TRUE(watcher.waitForRuns(1)) << watcher.output();
    writeBytes(watcher.dir / "hero.bmp", secondHero());
    std::vector<std::string> single = options;
    single.push_back("set.txt");
    const auto expected =
        singleRun({{"set.txt", asBytes(kSettings)}, {"hero.bmp", secondHero()}, {"out/.keep", {}}}, single);
    // waitForOutputs checks just the names in the map, so the three files this test is about must
    // be shown to be in it first.
    ASSERT_EQ(expected.count("out/set.ZEM"), 1U);
    ASSERT_EQ(expected.count("out/ZEM_set.pas"), 1U);
    ASSERT_EQ(expected.count("out/set.d"), 1U);
    EXPECT_TRUE(watcher.waitForOutputs(expected)) << watcher.output();
    EXPECT_TRUE(exitedWith(watcher.stop(SIGTERM), 0));
}

// The settings file becomes a named pipe, renamed over it: the run it starts reads the
// lines the test writes and then waits for more while the test keeps its end open.
int holdRunOnSettingsPipe(const fs::path& dir, const std::string& lines) {
    // The pipe is made under another name and renamed, so set.txt is replaced in one step and is
    // not missing in between. A result of -1 is caught by the caller's ASSERT_GE.
    if (::mkfifo((dir / ".set.fifo").c_str(), 0600) != 0) {
        return -1;
    }
    fs::rename(dir / ".set.fifo", dir / "set.txt");
    // Returns the open writing end. Until the caller closes it the run gets no end of file and
    // stays in the middle of reading.
    return writePipeOnceRead(dir / "set.txt", lines);
}

TEST(Watch, AnInterruptDuringARunAbandonsItAndEndsWithTheLastCompletedStatus) {
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        Watcher watcher({{"set.txt", asBytes(kSettings)}, {"hero.bmp", firstHero()}});
        watcher.start();
        ASSERT_TRUE(watcher.waitForRuns(1)) << watcher.output();
        auto before = folderSnapshot(watcher.dir.path());
        const int pipe = holdRunOnSettingsPipe(watcher.dir.path(), kSettings);
        ASSERT_GE(pipe, 0);
        // Two hidden entries show that the run has begun its outputs, so the signal below reaches
        // it midway and not before it starts.
        EXPECT_TRUE(waitForHiddenEntries(watcher.dir.path(), 2)) << "archive and symbol file under way";
        // The signal must come before the pipe is closed: the close would give the run its end of
        // file and let it complete.
        const int status = watcher.stop(signalNumber);
        ::close(pipe);
        // Status 0 is that of the first run; the abandoned one does not count.
        EXPECT_TRUE(exitedWith(status, 0)) << signalNumber << ": " << status;
        EXPECT_TRUE(hiddenEntries(watcher.dir.path()).empty()) << signalNumber;
        auto after = folderSnapshot(watcher.dir.path());
        EXPECT_EQ(after.at("set.ZEM"), before.at("set.ZEM")) << signalNumber;
        EXPECT_EQ(after.at("set.ZEH"), before.at("set.ZEH")) << signalNumber;
    }
}

TEST(Watch, AnInterruptDuringTheFirstRunEndsAsItEndsASingleRun) {
    Watcher watcher({{"hero.bmp", firstHero()}});
    // With a pipe as the settings file from the beginning, the very first run is the one that is
    // held.
    ASSERT_EQ(::mkfifo((watcher.dir / "set.txt").c_str(), 0600), 0);
    watcher.start();
    const int pipe = writePipeOnceRead(watcher.dir / "set.txt", kSettings);
    ASSERT_GE(pipe, 0);
    EXPECT_TRUE(waitForHiddenEntries(watcher.dir.path(), 2));
    const int status = watcher.stop(SIGINT);
    ::close(pipe);
    // No run has completed, so there is no status to return and the process dies of the signal
    // itself, unlike in the test above.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_TRUE(hiddenEntries(watcher.dir.path()).empty());
}

TEST(Watch, ARefusedCommandLineEndsTheWatchAtOnce) {
    const TempDir dir;
    writeText(dir / "set.txt", kSettings);
    writeBytes(dir / "hero.bmp", firstHero());
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--messages=xx", "--watch", "set.txt"},
                                                 std::vector<std::string>{"--watch", "-o", "set.txt", "set.txt"}}) {
        std::vector<std::string> command = {ZEM_BINARY};
        command.insert(command.end(), args.begin(), args.end());
        // The limit of 60 seconds bounds the test should the watch go on instead of ending.
        const RunResult result = runGuarded(dir.path(), command, 60);
        EXPECT_EQ(result.exitStatus, 1) << args.front();
        EXPECT_FALSE(fs::exists(dir / "set.ZEM")) << args.front();
    }
}

TEST(Watch, AFolderThatCannotBeWatchedEndsTheWatchWithAFailureOnStandardError) {
    // The image's folder may be passed through but not read: the image opens, its
    // folder cannot be watched. Root reads every folder, so then the watch runs as
    // another user.
    const TempDir dir;
    // The watch may run as another user, who has to write the archive into this folder.
    fs::permissions(dir.path(), fs::perms::all);
    std::vector<std::string> command;
    if (::geteuid() == 0) {
        for (const char* setpriv : {"/usr/bin/setpriv", "/bin/setpriv"}) {
            if (command.empty() && fs::exists(setpriv)) {
                command = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
            }
        }
        // A trial with --version shows whether that user can be switched to and can start the
        // binary at all.
        std::vector<std::string> version = command;
        version.insert(version.end(), {ZEM_BINARY, "--version"});
        // The empty command is a case of its own: without setpriv the trial would run as root and
        // succeed.
        if (command.empty() || runGuarded(dir.path(), version, 60).exitStatus != 0) {
            GTEST_SKIP() << "zem cannot be run as another user here";
        }
    }
    fs::create_directories(dir / "locked");
    writeText(dir / "set.txt", "%8\nlocked/hero.bmp\n");
    writeBytes(dir / "locked/hero.bmp", firstHero());
    fs::permissions(dir / "locked", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    command.insert(command.end(), {ZEM_BINARY, "--messages=en", "--watch", "set.txt"});
    const RunResult result = runGuarded(dir.path(), command, 60);
    fs::permissions(dir / "locked", fs::perms::owner_all);
    EXPECT_EQ(result.exitStatus, 0) << "the status of the completed run";
    EXPECT_NE(result.output.find(" completed: 2 patterns, "), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("cannot watch"), std::string::npos) << result.output;
    // Just the start of the message is compared; the reason after the last colon is left open.
    EXPECT_NE(result.errors.find("zem: error: cannot watch the files for changes: locked/: "), std::string::npos)
        << result.errors;
}

// ---- the pieces, in-process ----

TEST(WatchCommandLine, WatchIsAFlagOfAConversionBeforeTheSettingsFile) {
    const CommandLine line = parseCommandLine({"-v0", "--watch", "-p", "s.txt"});
    ASSERT_TRUE(line.namesSettingsFile());
    EXPECT_TRUE(line.watch);
    EXPECT_TRUE(line.pascal);
    EXPECT_EQ(line.rest, std::vector<std::string>{"s.txt"});
    EXPECT_TRUE(watchRequested({"--watch", "s.txt"}));
    EXPECT_FALSE(watchRequested({"s.txt"}));
    EXPECT_FALSE(watchRequested({"--watch"})) << "no settings file";
    EXPECT_FALSE(watchRequested({"--watch", "-x", "s.txt"})) << "a usage error is no watch";
}

// Sorts a copy, so the checks below do not depend on the order of names within a folder.
std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WatchedFolders, EachFolderOnceWithItsNamesAndMissingFoldersThroughTheirParent) {
    const TempDir dir;
    fs::create_directories(dir / "art");
    writeText(dir / "art/hero.bmp", "h");
    fs::create_symlink(dir / "art/hero.bmp", dir / "link.bmp");
    const std::string root = dir.path().string();
    // Four cases: a plain path; one that reaches the same folder through ".."; a link, which
    // counts in its own folder and not its target's; and a file in folders that do not exist,
    // watched as the name "new" in the nearest folder that does.
    const std::vector<std::string> paths = {root + "/art/hero.bmp", root + "/art/../art/items.bmp", root + "/link.bmp",
                                            root + "/new/deeper/font.fnt"};
    const std::vector<WatchedFolder> folders = watchedFolders(paths);
    ASSERT_EQ(folders.size(), 2U);
    EXPECT_EQ(folders[0].path, root + "/art/");
    EXPECT_EQ(sorted(folders[0].names), (std::vector<std::string>{"hero.bmp", "items.bmp"}));
    EXPECT_EQ(folders[1].path, root + "/");
    EXPECT_EQ(sorted(folders[1].names), (std::vector<std::string>{"link.bmp", "new"}));
}

}  // namespace
}  // namespace zem::test
