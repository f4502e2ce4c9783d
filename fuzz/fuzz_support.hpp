// Shared set-up for the fuzz harnesses: a run state whose outputs go nowhere (the
// archive to /dev/null, text into strings) and a scratch file for inputs that the
// readers must open by path.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "driver/run_state.hpp"

namespace zem::fuzz {

// Images a harness may build: enough for every seed and far below the fuzzer's memory
// limit, so a statement asking for a huge enlargement takes the out-of-memory path.
inline constexpr std::uint64_t kFuzzImageBytes = std::uint64_t{64} << 20;

struct QuietRun {
    std::string consoleText;
    std::string messageText;
    std::string symbolText;
    TextWriter console{&consoleText};
    TextWriter messageWriter{&messageText};
    RunState run{console};

    QuietRun() {
        run.messages.redirect(messageWriter);
        run.archive = BinaryWriter(File(std::fopen("/dev/null", "wb")));
        run.symbolStream = std::make_unique<TextWriter>(&symbolText);
        run.symbols.emplace(*run.symbolStream, SymbolLanguage::C, "FUZZ");
        run.readers.maxImageBytes = kFuzzImageBytes;
        run.registry.buildPaletteImage();
        run.registry.blankReservedColors();
        // Keep the run's message strings small however long the fuzzer goes on.
        run.messages.setVerbosity(0);
    }
};

// A file in the temporary folder holding the input bytes, named per process.
inline std::string writeScratchFile(const char* suffix, const std::uint8_t* data, std::size_t size) {
    const std::string path = "/tmp/zem_fuzz_" + std::to_string(getpid()) + suffix;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
        if (size > 0) {
            std::fwrite(data, 1, size, f);
        }
        std::fclose(f);
    }
    return path;
}

}  // namespace zem::fuzz
