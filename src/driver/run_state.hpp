// The state of one conversion run.
//
// One RunState exists per run: the message sink, the open outputs, the run counters,
// the color registry, the statement interpreter's current image parameters, the
// readers' run-long memory and the input files opened. Each step below the driver
// gets only the parts it uses; nothing in zem keeps hidden global state, so tests can
// run whole conversions in-process.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "archive/cut_context.hpp"
#include "archive/image_params.hpp"
#include "driver/input_files.hpp"
#include "driver/run_files.hpp"
#include "driver/settings_warnings.hpp"
#include "driver/symbol_file.hpp"
#include "messages/message_sink.hpp"
#include "palette/color_registry.hpp"
#include "platform/binary_writer.hpp"
#include "platform/text_writer.hpp"
#include "readers/reader_memory.hpp"

namespace zem {

// Longest path the run accepts for its own files (259 characters plus terminator).
inline constexpr std::size_t kMaxRunPath = 259;

struct RunState {
    explicit RunState(TextWriter& stdoutWriter) : messages(stdoutWriter), registry(&messages) {}
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    // Diagnostics, progress and totals (standard output or the error file), the
    // verbosity, and the console for reader row diagnostics.
    MessageSink messages;
    bool pascal = false;
    SettingsWarnings warnings;  // -W: doubtful settings lines, on standard error
    bool strict = false;        // --strict: a warning fails the run

    ColorRegistry registry;
    BinaryWriter archive;
    std::unique_ptr<TextWriter> symbolStream;
    std::optional<SymbolFile> symbols;

    std::string archivePath;
    std::string symbolPath;
    RunFiles files;        // the run's files by role; the outputs being written whole
    std::string baseName;  // the settings file's name, upper-cased, made an identifier

    RunCounters counters;
    bool failed = false;

    ImageParams params;  // the statement interpreter's current image parameters
    ReaderMemory readers;
    InputFiles inputs;

    CutContext cutContext() { return CutContext{registry, archive, messages, counters, readers.maxImageBytes}; }
};

// The text after which the identification line's version and copyright follow.
inline constexpr char kIdentificationPrefix[] = "ZEM32(Win32): bmp(s) to ZEM converter / ";
inline constexpr char kIdentification[] = "ZEM32(Win32): bmp(s) to ZEM converter / zem 1.0 (c) 2026 the zem authors";

}  // namespace zem
