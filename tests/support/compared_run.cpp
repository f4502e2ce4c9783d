/*
 * Runs the converter in-process on the given settings and collects its status, messages and output
 * files, with the messages rewritten so that two runs can be compared as text.
 */
#include "support/compared_run.hpp"

#include <filesystem>

#include "driver/run.hpp"
#include "platform/text_writer.hpp"

namespace zem::test {

ComparedRun runForComparison(const TempDir& dir, const std::string& settings, const std::string& image,
                             const std::string& shownAs, const std::string& verbosity) {
    writeText(dir / "set.txt", settings);
    std::string console;
    TextWriter out(&console);
    ComparedRun run;
    run.status = runZem({verbosity, (dir / "set.txt").string()}, out);
    for (const std::string& from : {dir.path().string(), image}) {
        const std::string to = from == image ? shownAs : "<DIR>";
        // The search resumes behind the inserted text; otherwise a replacement containing the
        // searched name would match again without end.
        for (std::size_t at = console.find(from); at != std::string::npos; at = console.find(from, at)) {
            console.replace(at, from.size(), to);
            at += to.size();
        }
    }
    run.console = console;
    // Output that does not exist leaves its optional empty.
    if (std::filesystem::exists(dir / "set.ZEM")) {
        run.archive = readBytes(dir / "set.ZEM");
    }
    if (std::filesystem::exists(dir / "set.ZEH")) {
        run.symbols = readBytes(dir / "set.ZEH");
    }
    return run;
}

}  // namespace zem::test
