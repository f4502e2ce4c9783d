// zemdump: lists, checks and draws the patterns of a .ZEM archive.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "archive_handle.hpp"
#include "images.hpp"
#include "listing.hpp"
#include "options.hpp"
#include "platform/file_identity.hpp"
#include "platform/host_files.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "zem_version.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Returns the exit code along with writing the line, so a caller can end with `return
// reportFailure(...)`.
int reportFailure(const std::string& path, const std::string& text) {
    std::cerr << "zemdump: " << path << ": " << text << "\n";
    return kExitFailure;
}

int drawToPng(const zemdump::Options& options, const ZemArchive* archive) {
    zemdump::RgbaImage image;
    std::string error;
    const bool sheet = options.mode == zemdump::Mode::Sheet;
    // Either composer fills `image`, or fills `error` and returns false. The `||` below then skips
    // writePng, so the text of the step that failed is the one reported. `sheet` doubles as
    // writePng's `opaque` argument: a sheet is stored as RGB, a single pattern as RGBA with its
    // alpha.
    const bool composed = sheet ? zemdump::composeSheet(archive, options.scale, options.columns, image, error)
                                : zemdump::composePattern(archive, options.pattern, options.scale, image, error);
    if (!composed || !zemdump::writePng(options.output, image, sheet, error)) {
        return reportFailure(options.archive, error);
    }
    return kExitOk;
}

// A picture written over the archive it is drawn from would destroy it.
bool outputIsTheArchive(const zemdump::Options& options) {
    // Listing and checking leave `output` empty, so the files are identified for the two drawing
    // modes alone.
    const bool drawing = options.mode == zemdump::Mode::Sheet || options.mode == zemdump::Mode::Pattern;
    return drawing && zem::sameFile(zem::identifyFile(options.output), zem::identifyFile(options.archive));
}

int run(const zemdump::Options& options) {
    zemdump::ArchiveHandle archive;
    // The budget reaches open in bytes: the default of 256 MiB becomes 268435456. `archive` owns
    // what was loaded, and the pointers from get() below are used before this function returns.
    if (!archive.open(options.archive, zemdump::budgetBytes(options))) {
        return reportFailure(options.archive, archive.error());
    }
    switch (options.mode) {
        case zemdump::Mode::Check:
            std::cout << options.archive << ": sound, " << zemPatternCount(archive.get()) << " patterns\n";
            return kExitOk;
        case zemdump::Mode::Sheet:
        case zemdump::Mode::Pattern:
            return drawToPng(options, archive.get());
        // Listing arrives here; main has already answered Help and Version.
        default:
            if (options.json) {
                zemdump::writeJsonListing(std::cout, options.archive, archive.get());
            } else {
                zemdump::writeListing(std::cout, options.archive, archive.get());
            }
            return kExitOk;
    }
}

// Standard output written to its end: a write that failed (a full disk, a closed pipe)
// fails the run, whatever `status` says.
int finishOutput(int status) {
    // Buffered text may meet a full disk or closed pipe no earlier than at this flush, so the
    // stream state is tested after it.
    std::cout.flush();
    if (std::cout.fail()) {
        std::cerr << "zemdump: standard output could not be written\n";
        return kExitFailure;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Both calls stand ahead of the parsing and of the first file this program opens.
    zem::reserveStandardDescriptors();
    zem::installInterruptCleanup();
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    const zemdump::ParseResult parsed = zemdump::parseOptions(args);
    if (!parsed.ok) {
        std::cerr << "zemdump: " << parsed.error << "\n" << zemdump::usageText();
        return kExitUsage;
    }
    // Help and Version are answered before any path is used: for them parseOptions skips its final
    // checks, so `archive` may be empty.
    if (parsed.options.mode == zemdump::Mode::Help) {
        std::cout << zemdump::usageText();
        return finishOutput(kExitOk);
    }
    if (parsed.options.mode == zemdump::Mode::Version) {
        std::cout << "zemdump " << ZEM_VERSION << "\n" << ZEM_BUILD_DESCRIPTION << "\n";
        return finishOutput(kExitOk);
    }
    // This has to come before run, which would replace the output file. Refusing here is a usage
    // error, exit status 2.
    if (outputIsTheArchive(parsed.options)) {
        std::cerr << "zemdump: '" << parsed.options.output << "' is the archive itself; nothing was written\n";
        return kExitUsage;
    }
    return finishOutput(run(parsed.options));
}
