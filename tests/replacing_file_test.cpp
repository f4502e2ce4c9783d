// The host pieces behind the run's file safety: file identity and outputs written whole.
#include "platform/replacing_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_identity.hpp"
#include "support/process.hpp"
#include "support/test_support.hpp"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

// Real files in a temporary folder show what the host layer does, judged by names, contents,
// permissions and inode numbers. For an ordinary target, ReplacingFile::create makes a temporary
// file beside it, takeFile hands over the open file to be written and closed, and then commit,
// commitIfChanged, abandon or plain destruction settles whether the final name changes. Temporary
// names carry a process number, so a later output can clear away what ended processes left and
// spare the files of running ones. File identity is tested apart from this, on pairs of paths.
struct IdentityCase {
    const char* what;
    const char* first;
    const char* second;
    bool same;
};

TEST(FileIdentity, OneFileUnderEverySpelling) {
    TempDir dir;
    fs::create_directory(dir / "sub");
    writeText(dir / "a", "a");
    writeText(dir / "b", "b");
    fs::create_hard_link(dir / "a", dir / "hard");
    fs::create_symlink("a", dir / "link");
    fs::create_symlink("sub", dir / "folderlink");
    // Nothing creates "new", so this link has no target and the "missing" rows below really
    // compare absent files. Those have no inode to compare, yet sub/../new, the dangling link and
    // new must still count as one file.
    fs::create_symlink("new", dir / "dangling");
    const std::vector<IdentityCase> cases = {
        {"the same path", "a", "a", true},
        {"with ./", "a", "./a", true},
        {"through ..", "a", "sub/../a", true},
        {"a hard link", "a", "hard", true},
        {"a symbolic link", "a", "link", true},
        {"two files", "a", "b", false},
        {"missing, two spellings", "new", "sub/../new", true},
        {"missing, through a linked folder", "sub/new", "folderlink/new", true},
        {"missing, a dangling link to it", "new", "dangling", true},
        {"missing, two names", "new", "other", false},
        {"one missing, one there", "a", "new", false},
    };
    for (const IdentityCase& c : cases) {
        // Joining paths with `/` does not normalize them, so identifyFile receives "./" and ".."
        // as written.
        const FileIdentity first = identifyFile((dir.path() / c.first).string());
        const FileIdentity second = identifyFile((dir.path() / c.second).string());
        EXPECT_EQ(sameFile(first, second), c.same) << c.what;
    }
    EXPECT_EQ(identifyFile((dir / "a").string()).kind, FileKind::Regular);
    EXPECT_EQ(identifyFile((dir / "sub").string()).kind, FileKind::Directory);
    EXPECT_EQ(identifyFile((dir / "new").string()).kind, FileKind::Missing);
}

// Writes and closes the file before the caller commits, so buffered bytes have reached it by then.
// A failed ASSERT leaves only this helper; the calling test goes on, already marked as failed.
void writeAll(ReplacingFile& output, const std::string& text) {
    File file = output.takeFile();
    ASSERT_TRUE(file);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file.get()), text.size());
    ASSERT_TRUE(file.close());
}

TEST(ReplacingFile, TheFinalNameChangesOnlyOnCommit) {
    TempDir dir;
    writeText(dir / "out", "old");
    ::chmod((dir / "out").c_str(), 0640);
    ReplacingFile output = ReplacingFile::create((dir / "out").string());
    ASSERT_TRUE(output);
    EXPECT_EQ(fs::path(output.temporaryPath()).parent_path(), dir.path());
    writeAll(output, "new");
    // Closing the written file must not publish it: readers of the final name still get the old
    // content until commit.
    EXPECT_EQ(readText(dir / "out"), "old");
    EXPECT_EQ(namesIn(dir.path()).size(), 2U) << "the temporary file beside it";
    EXPECT_TRUE(output.commit());
    EXPECT_EQ(readText(dir / "out"), "new");
    // The new file takes over the 0640 that was set on the old one, rather than the mode a newly
    // created file would get.
    EXPECT_EQ(fs::status(dir / "out").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out"});
}

// What an output written only when its bytes change does to the file before it.
struct UnchangedCase {
    const char* what;
    // An empty string is an existing file of zero bytes, which an empty output must leave in
    // place; nullopt means that there is no file to keep.
    std::optional<std::string> previous;  // the file there before; nothing: none
    std::string written;
    bool keepsPrevious;  // the same file (inode) stays in place
};

TEST(ReplacingFile, CommitIfChangedKeepsAFileOfTheSameBytes) {
    const std::vector<UnchangedCase> cases = {
        {"the same bytes", "#define A 1\r\n", "#define A 1\r\n", true},
        {"both empty", "", "", true},
        {"one byte differs", "#define A 1\r\n", "#define A 2\r\n", false},
        {"longer", "#define A 1\r\n", "#define A 1\r\n\r\n", false},
        {"shorter", "#define A 1\r\n", "#define A 1", false},
        {"no file before", std::nullopt, "#define A 1\r\n", false},
    };
    for (const UnchangedCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ino_t before = 0;
        if (c.previous) {
            writeText(dir / "out", *c.previous);
            struct stat info {};
            ASSERT_EQ(::stat((dir / "out").c_str(), &info), 0);
            before = info.st_ino;
        }
        ReplacingFile output = ReplacingFile::create((dir / "out").string());
        ASSERT_TRUE(output);
        writeAll(output, c.written);
        EXPECT_TRUE(output.commitIfChanged());
        EXPECT_EQ(readText(dir / "out"), c.written);
        struct stat after {};
        ASSERT_EQ(::stat((dir / "out").c_str(), &after), 0);
        // Contents alone cannot tell a kept file from a replaced one, so the inode decides. The
        // temporary file is made while the old one still exists, so the two cannot share a number.
        // Without an earlier file `before` stays 0, which the new file must not match.
        EXPECT_EQ(after.st_ino == before, c.keepsPrevious);
        // The temporary file must be gone in both outcomes, also when the old file was kept and
        // the new bytes were not needed.
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out"});
    }
}

TEST(ReplacingFile, AbandonedOrDroppedOutputsLeaveTheOldFile) {
    TempDir dir;
    writeText(dir / "out", "old");
    {
        // The inner scopes destroy each output before the checks below. The first is given up
        // explicitly; the second has only its destructor to remove the temporary file.
        ReplacingFile output = ReplacingFile::create((dir / "out").string());
        writeAll(output, "half");
        output.abandon();
    }
    {
        ReplacingFile dropped = ReplacingFile::create((dir / "out").string());
        writeAll(dropped, "half");
    }
    EXPECT_EQ(readText(dir / "out"), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out"});
}

TEST(ReplacingFile, ALinkKeepsPointingAtAWholeNewTarget) {
    TempDir dir;
    fs::create_directory(dir / "real");
    writeText(dir / "real/out", "old");
    fs::create_symlink("real/out", dir / "out");
    ReplacingFile output = ReplacingFile::create((dir / "out").string());
    ASSERT_TRUE(output);
    // The temporary file belongs in the folder of the link's target, not of the link: a rename
    // onto the link's own name would replace the link with a regular file.
    EXPECT_EQ(fs::path(output.temporaryPath()).parent_path(), dir / "real");
    writeAll(output, "new");
    EXPECT_TRUE(output.commit());
    EXPECT_TRUE(fs::is_symlink(dir / "out"));
    EXPECT_EQ(readText(dir / "real/out"), "new");
    EXPECT_EQ(namesIn(dir / "real"), std::vector<std::string>{"out"});
}

TEST(ReplacingFile, FoldersFailAndDevicesAreWrittenInPlace) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    EXPECT_FALSE(ReplacingFile::create((dir / "folder").string()));
    EXPECT_FALSE(ReplacingFile::create((dir / "no/such/folder/out").string()));
    EXPECT_FALSE(ReplacingFile::create(""));
    // A trailing slash leaves no file name to write to.
    EXPECT_FALSE(ReplacingFile::create(dir.path().string() + "/"));
    // The refused calls must leave nothing behind either.
    EXPECT_TRUE(namesIn(dir.path()) == std::vector<std::string>{"folder"});
    if (fs::is_character_file("/dev/null")) {
        ReplacingFile output = ReplacingFile::create("/dev/null");
        ASSERT_TRUE(output);
        // An empty temporary path marks an output written in place. Renaming a file over a device
        // would put a regular file where the device was, which the last check here rules out.
        EXPECT_TRUE(output.temporaryPath().empty());
        writeAll(output, "gone");
        EXPECT_TRUE(output.commit());
        EXPECT_TRUE(fs::is_character_file("/dev/null"));
    }
}

struct TemporaryNameCase {
    const char* fileName;
    std::optional<std::uint64_t> owner;  // for the output "set.ZEM"
};

// The accepted form is a dot, the output's name, a dot, the process number, a dash, a second
// number and ".tmp". Both numbers are plain decimals without sign or leading zeros, and the
// process number runs from 1 to 4294967295. The match is strict because a name that is wrongly
// accepted could get somebody else's file removed.
TEST(TemporaryFileOwner, OnlyTheExactFormForTheOutputNamesAProcess) {
    const std::vector<TemporaryNameCase> cases = {
        {".set.ZEM.4242-0.tmp", 4242},
        {".set.ZEM.1-17.tmp", 1},
        {".set.ZEM.4294967295-4294967295.tmp", 4294967295U},
        {".set.ZEM.4294967296-0.tmp", std::nullopt},  // no process has that number
        {".set.ZEM.0-1.tmp", std::nullopt},
        {".set.ZEM.04242-1.tmp", std::nullopt},
        {".set.ZEM.4242-01.tmp", std::nullopt},
        {".set.ZEM.4242-.tmp", std::nullopt},
        {".set.ZEM.-1.tmp", std::nullopt},
        {".set.ZEM.4242.tmp", std::nullopt},
        {".set.ZEM.42a2-1.tmp", std::nullopt},
        {".set.ZEM.+42-1.tmp", std::nullopt},
        {".set.ZEM.4242-1-2.tmp", std::nullopt},
        {".set.ZEM.4242-1.tmp.bak", std::nullopt},
        {".set.ZEM.4242-1.TMP", std::nullopt},
        {"set.ZEM.4242-1.tmp", std::nullopt},
        {".set.ZEMX.4242-1.tmp", std::nullopt},
        {".xset.ZEM.4242-1.tmp", std::nullopt},
        {".set.ZE.4242-1.tmp", std::nullopt},
        {".set.ZEM.tmp", std::nullopt},
        {".set.ZEM", std::nullopt},
    };
    for (const TemporaryNameCase& c : cases) {
        EXPECT_EQ(temporaryFileOwner(c.fileName, "set.ZEM"), c.owner) << c.fileName;
    }
    EXPECT_EQ(temporaryFileName("set.ZEM", 4242, 7), ".set.ZEM.4242-7.tmp");
    // Name and parser must agree, also for an output name with its own dot and for 0 as the second
    // number, which is valid although 0 as a process number is not.
    EXPECT_EQ(temporaryFileOwner(temporaryFileName("a.b", 99, 0), "a.b"), 99U);
}

TEST(ReplacingFile, ANewOutputRemovesTheTemporaryFilesOfEndedProcessesOnly) {
    TempDir dir;
    const std::uint64_t ended = static_cast<std::uint64_t>(endedProcess());
    // The parent process is alive while the test runs and is not the test itself, so its file
    // stands for another run still in progress.
    const std::uint64_t running = static_cast<std::uint64_t>(::getppid());
    writeText(dir / temporaryFileName("out", ended, 3), "stale");
    writeText(dir / temporaryFileName("out", running, 3), "a running process's");
    writeText(dir / temporaryFileName("other", ended, 3), "another output's");
    // A folder can bear a name of the stale form too; it must stay, since only files are cleared
    // away.
    fs::create_directory(dir / temporaryFileName("out", ended, 4));
    const std::vector<std::string> kept = {temporaryFileName("other", ended, 3), temporaryFileName("out", ended, 4),
                                           temporaryFileName("out", running, 3)};
    ReplacingFile output = ReplacingFile::create((dir / "out").string());
    ASSERT_TRUE(output);
    writeAll(output, "new");
    EXPECT_TRUE(output.commit());
    std::vector<std::string> expected = kept;
    expected.push_back("out");
    // Brings "out" into sorted place for the comparison with namesIn. Of the four entries made
    // beforehand, just the ended process's file for "out" is missing; the other three remain
    // beside the new output.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(dir.path()), expected);
}

}  // namespace
}  // namespace zem::test
