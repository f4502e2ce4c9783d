// zemdump: lists, checks and draws the patterns of a .ZEM archive.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive_handle.hpp"
#include "images.hpp"
#include "listing.hpp"
#include "options.hpp"
#include "page.hpp"
#include "platform/file_identity.hpp"
#include "platform/host_files.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "symbol_file.hpp"
#include "whole_file.hpp"
#include "zem_version.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Returns the exit status along with printing, so that callers can end with `return
// reportFailure(...)`.
int reportFailure(const std::string& path, const std::string& text) {
    std::cerr << "zemdump: " << path << ": " << text << "\n";
    return kExitFailure;
}

int drawToPng(const zemdump::Options& options, const ZemArchive* archive) {
    zemdump::RgbaImage image;
    std::string error;
    // `sheet` decides two things: which composer runs, and whether the PNG is opaque. The sheet is
    // written as RGB, a single pattern as RGBA so that its transparent pixels keep alpha 0.
    const bool sheet = options.mode == zemdump::Mode::Sheet;
    const bool composed = sheet ? zemdump::composeSheet(archive, options.scale, options.columns, image, error)
                                : zemdump::composePattern(archive, options.pattern, options.scale, image, error);
    // The picture is written only after it was composed, and `error` holds the text of whichever
    // step failed. The failure line names the archive even when the output file was the trouble.
    if (!composed || !zemdump::writePng(options.output, image, sheet, error)) {
        return reportFailure(options.archive, error);
    }
    return kExitOk;
}

// The page of the archive, with the constants of the symbol file when one is given.
int writePage(const zemdump::Options& options, const ZemArchive* archive) {
    zemdump::SymbolTable symbols;
    std::string error;
    const bool withSymbols = !options.symbols.empty();
    // The symbol file is read under the same byte budget as the archive, and its failures are
    // reported under its own path.
    if (withSymbols && !zemdump::readSymbolFile(options.symbols, zemdump::budgetBytes(options), symbols, error)) {
        return reportFailure(options.symbols, error);
    }
    // The source holds a pointer to the local `symbols`, so it must not outlive this function. A
    // null pointer tells composePage that no symbol file was given.
    const zemdump::PageSource source{options.archive, archive, options.scale, options.symbols,
                                     withSymbols ? &symbols : nullptr};
    std::string page;
    // The page is built whole in memory first; a failure to compose it leaves the output file
    // untouched.
    if (!zemdump::composePage(source, page, error) ||
        !zemdump::writeWholeFile(options.output, zemdump::bytesOf(page), error)) {
        return reportFailure(options.archive, error);
    }
    return kExitOk;
}

// The input that a file written by this mode would destroy: the archive, or the symbol
// file the page is made from; nothing when it is neither.
std::optional<std::string> inputUnderOutput(const zemdump::Options& options) {
    // Modes that write no file have no output path to compare.
    if (!zemdump::writesFile(options.mode)) {
        return std::nullopt;
    }
    // Compares file identities instead of path texts, because "a.zem" and "./a.zem" differ as
    // strings yet name one file.
    const zem::FileIdentity output = zem::identifyFile(options.output);
    if (zem::sameFile(output, zem::identifyFile(options.archive))) {
        return "the archive";
    }
    if (!options.symbols.empty() && zem::sameFile(output, zem::identifyFile(options.symbols))) {
        return "the symbol file";
    }
    return std::nullopt;
}

int run(const zemdump::Options& options) {
    // The handle closes the archive on every return below, so the pointers from get() are good
    // only within this function.
    zemdump::ArchiveHandle archive;
    if (!archive.open(options.archive, zemdump::budgetBytes(options))) {
        return reportFailure(options.archive, archive.error());
    }
    switch (options.mode) {
        case zemdump::Mode::Check:
            std::cout << zemdump::soundVerdict(options.archive, archive.get()) << "\n";
            return kExitOk;
        case zemdump::Mode::Sheet:
        case zemdump::Mode::Pattern:
            return drawToPng(options, archive.get());
        case zemdump::Mode::Page:
            return writePage(options, archive.get());
        // Reached by the listing: main answers Help and Version before it calls run.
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
    // Output is buffered, so a failed write may show only at the flush. The fail state is sticky
    // and also covers errors from earlier writes.
    std::cout.flush();
    if (std::cout.fail()) {
        std::cerr << "zemdump: standard output could not be written\n";
        return kExitFailure;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Both calls come before the first file is opened or written, so that what they set up covers
    // the whole run.
    zem::reserveStandardDescriptors();
    zem::installInterruptCleanup();
    // The views point into argv, which lasts as long as the process.
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    const zemdump::ParseResult parsed = zemdump::parseOptions(args);
    if (!parsed.ok) {
        std::cerr << "zemdump: " << parsed.error << "\n" << zemdump::usageText();
        return kExitUsage;
    }
    // Help and version are answered before the overwrite check and run, since the parser accepts
    // them without an archive.
    if (parsed.options.mode == zemdump::Mode::Help) {
        std::cout << zemdump::usageText();
        return finishOutput(kExitOk);
    }
    if (parsed.options.mode == zemdump::Mode::Version) {
        std::cout << "zemdump " << ZEM_VERSION << "\n" << ZEM_BUILD_DESCRIPTION << "\n";
        return finishOutput(kExitOk);
    }
    // Checked before the archive is opened and before anything is written. It counts as a usage
    // error, so the status is 2 and not 1.
    if (const std::optional<std::string> input = inputUnderOutput(parsed.options)) {
        std::cerr << "zemdump: '" << parsed.options.output << "' is " << *input << " itself; nothing was written\n";
        return kExitUsage;
    }
    return finishOutput(run(parsed.options));
}
