// The state of one conversion run, passed by reference to every step.
//
// One RunState exists per run: the message stream and its verbosity, the open
// outputs, the run counters, the color registry, the statement interpreter's current
// image parameters and the readers' buffers that live for the whole run. Nothing in
// zem keeps hidden global state, so tests can run whole conversions in-process.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "driver/image_spec.hpp"
#include "driver/run_files.hpp"
#include "driver/symbol_file.hpp"
#include "palette/color_registry.hpp"
#include "platform/binary_writer.hpp"
#include "platform/byte_block.hpp"
#include "platform/text_writer.hpp"

namespace zem {

// Longest path the run accepts for its own files (259 characters plus terminator).
inline constexpr std::size_t kMaxRunPath = 259;
// Longest image path a reader accepts, also after the settings directory is put in front.
inline constexpr std::size_t kMaxImagePath = 255;

// Buffers the image readers keep for the whole run.
struct ReaderState {
    std::string openedPath;  // path of the file a reader actually opened
    // Colors of indexed files read in converting mode: blue, green, red, unused per
    // entry. Entries a file does not fill keep what an earlier file left (black at start).
    std::array<std::uint8_t, 1024> sourcePalette{};
    // Largest image block a reader may allocate; a larger one fails as out of memory
    // at once instead of driving the host into swap or its out-of-memory killer.
    std::uint64_t maxImageBytes = physicalMemoryBytes();
};

struct RunState {
    explicit RunState(TextWriter& stdoutWriter)
        : console(stdoutWriter), messages(&stdoutWriter), registry(&stdoutWriter) {}
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    // Standard output; the BFNT+ row diagnostics always go here.
    TextWriter& console;
    // Where diagnostics, progress and totals go: standard output or the error file.
    TextWriter* messages;
    std::int32_t verbosity = 1;
    bool pascal = false;

    ColorRegistry registry;
    BinaryWriter archive;
    std::unique_ptr<TextWriter> symbolStream;
    std::optional<SymbolFile> symbols;

    std::string archivePath;
    std::string symbolPath;
    RunFiles files;          // the run's files by role; the outputs being written whole
    std::string baseName;    // the settings file's name, upper-cased, made an identifier
    std::string basePrefix;  // drive and directory of the settings path as typed

    std::int32_t patternTotal = 0;
    std::int32_t memoryTotal = 0;
    bool failed = false;

    ImageSpec spec;  // the statement interpreter's current image parameters
    ReaderState readers;

    // Writes a reader's failure line: two blanks, the text, "  Abort.\n".
    void readerError(std::string_view text) {
        messages->write("  ");
        messages->write(text);
        messages->write("  Abort.\n");
    }
};

// The text after which the identification line's version and copyright follow.
inline constexpr char kIdentificationPrefix[] = "ZEM32(Win32): bmp(s) to ZEM converter / ";
inline constexpr char kIdentification[] = "ZEM32(Win32): bmp(s) to ZEM converter / zem 1.0 (c) 2026 the zem authors";

}  // namespace zem
