// zem: converts the images a settings file names into a pattern archive (.ZEM) and
// a symbol file (.ZEH or ZEM_<name>.pas).
#include <cstdio>
#include <string>
#include <vector>

#include "driver/run.hpp"
#include "driver/watch.hpp"
#include "platform/host_files.hpp"
#include "platform/interrupt_cleanup.hpp"
#include "platform/text_writer.hpp"

int main(int argc, char** argv) {
    zem::reserveStandardDescriptors();
    zem::installInterruptCleanup();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    zem::useBinaryStandardStreams();
    zem::TextWriter console(stdout);
    const int status = zem::watchRequested(args) ? zem::watchSettings(args, console) : zem::runZem(args, console);
    console.finish();
    return status;
}
