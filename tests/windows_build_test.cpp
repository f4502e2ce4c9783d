// The Windows build's libspng: configuring with the mingw-w64 toolchain fetches Debian's
// source package with `apt-get source` into the build folder (the installed
// libspng-dev's version when there is one), takes a tree given with
// ZEM_SPNG_SOURCE_DIR without fetching, and stops with the missing piece and the
// one-time step named when apt-get cannot have the source. apt-get is a stand-in
// script here, first on the PATH, that records its arguments; only the configuration
// runs, nothing is compiled.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/test_support.hpp"

namespace zem::test {
namespace {

constexpr unsigned kGuardSeconds = 300;
constexpr char kMingwCompiler[] = "x86_64-w64-mingw32-g++-posix";

struct FetchCase {
    const char* name;
    const char* aptGetBody;  // the stand-in's shell lines after recording its arguments
    bool giveSourceTree;     // configure with ZEM_SPNG_SOURCE_DIR naming a tree
    bool succeeds;
    std::vector<std::string> saidOnFailure;  // texts the configuration's errors hold
    bool aptGetRuns;
};

const FetchCase kFetchCases[] = {
    {"no deb-src entry",
     "echo \"E: You must put some 'deb-src' URIs in your sources.list\" >&2\nexit 100\n",
     false,
     false,
     {"no deb-src entry", "apt-get update", "ZEM_SPNG_SOURCE_DIR"},
     true},
    {"source package unknown",
     "echo 'E: Unable to find a source package for libspng' >&2\nexit 100\n",
     false,
     false,
     {"knows no source package libspng", "deb-src"},
     true},
    {"source fetched", "mkdir -p libspng-0.7.3/spng\n: >libspng-0.7.3/spng/spng.c\n", false, true, {}, true},
    {"source tree given", "exit 100\n", true, true, {}, false},
};

void writeScript(const std::filesystem::path& file, const std::string& text) {
    writeText(file, text);
    ASSERT_EQ(chmod(file.c_str(), 0755), 0);
}

TEST(WindowsBuild, LibspngSourceFetchedGivenOrMissingNamed) {
    if (!toolAvailable(kMingwCompiler)) {
        GTEST_SKIP() << "no " << kMingwCompiler;
    }
    for (const FetchCase& c : kFetchCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::create_directories(dir / "bin");
        const std::filesystem::path record = dir / "apt-get-args";
        writeScript(dir / "bin" / "apt-get", "#!/bin/sh\necho \"$*\" >'" + record.string() + "'\n" + c.aptGetBody);
        std::vector<std::string> command = {
            "/usr/bin/env",           "PATH=" + (dir / "bin").string() + ":" + std::getenv("PATH"),
            ZEM_CMAKE_COMMAND,        "-S",
            ZEM_SOURCE_DIR,           "-B",
            (dir / "build").string(), "-DCMAKE_TOOLCHAIN_FILE=" ZEM_SOURCE_DIR "/cmake/mingw-w64-x86_64.cmake",
            "-DZEM_BUILD_TESTS=OFF"};
        if (c.giveSourceTree) {
            std::filesystem::create_directories(dir / "tree" / "spng");
            writeText(dir / "tree" / "spng" / "spng.c", "");
            command.push_back("-DZEM_SPNG_SOURCE_DIR=" + (dir / "tree").string());
        }
        const RunResult run = runGuarded(dir.path(), command, kGuardSeconds);
        EXPECT_EQ(run.exitStatus == 0, c.succeeds) << run.output << run.errors;
        for (const std::string& text : c.saidOnFailure) {
            EXPECT_NE(run.errors.find(text), std::string::npos) << text << " not in\n" << run.errors;
        }
        ASSERT_EQ(std::filesystem::exists(record), c.aptGetRuns);
        if (c.aptGetRuns) {
            const RunResult version = runGuarded(
                dir.path(), {"/usr/bin/env", "dpkg-query", "-W", "-f=${source:Version}", "libspng-dev"}, kGuardSeconds);
            const std::string package = version.exitStatus == 0 ? "libspng=" + version.output : "libspng";
            EXPECT_EQ(readText(record), "source " + package + "\n");
        }
        if (c.succeeds && !c.giveSourceTree) {
            EXPECT_NE(run.output.find((dir / "build" / "libspng-source" / "libspng-0.7.3").string()), std::string::npos)
                << run.output;
        }
    }
}

}  // namespace
}  // namespace zem::test
