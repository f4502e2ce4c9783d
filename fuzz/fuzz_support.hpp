// Shared set-up for the fuzz harnesses: the parts of a conversion whose outputs go nowhere (the
// archive to /dev/null, text into strings) and a scratch file for inputs that the
// readers must open by path.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "archive/cut_context.hpp"
#include "driver/image_pipeline.hpp"
#include "driver/input_files.hpp"
#include "driver/settings_warnings.hpp"
#include "driver/symbol_file.hpp"
#include "messages/message_sink.hpp"
#include "palette/color_registry.hpp"
#include "platform/binary_writer.hpp"
#include "platform/text_writer.hpp"
#include "readers/reader_memory.hpp"
#include "settings/image_params.hpp"

namespace zem::fuzz {

// Images a harness may build: enough for every seed and far below the fuzzer's memory
// limit, so a statement asking for a huge enlargement takes the out-of-memory path.
inline constexpr std::uint64_t kFuzzImageBytes = std::uint64_t{64} << 20;

// What an image line's conversion works with, as a run has it.
struct ConversionParts {
    explicit ConversionParts(TextWriter& console, TextWriter& symbolStream)
        : messages(console), registry(&messages), symbols(symbolStream, SymbolLanguage::C, "FUZZ") {}

    MessageSink messages;
    ColorRegistry registry;
    BinaryWriter archive;
    RunCounters counters;
    ReaderMemory readers;
    InputFiles inputs;
    SettingsWarnings warnings;
    SymbolFile symbols;
    ImageParams params;

    // Converts the image at `path` with `params`, as an image line does.
    Status convert(std::string_view path) {
        ImageWork work{inputs, readers, CutContext{registry, archive, messages, counters, readers.memoryBudget},
                       &symbols, warnings};
        return convertImage(work, params, path, true);
    }
};

struct QuietRun {
    std::string consoleText;
    std::string messageText;
    std::string symbolText;
    TextWriter console{&consoleText};
    TextWriter messageWriter{&messageText};
    TextWriter symbolStream{&symbolText};
    ConversionParts run{console, symbolStream};

    QuietRun() {
        run.messages.redirect(messageWriter);
        run.archive = BinaryWriter(File(std::fopen("/dev/null", "wb")));
        run.readers.memoryBudget = kFuzzImageBytes;
        run.registry.buildPaletteImage();
        run.registry.blankReservedColors();
        // Keep the run's message strings small however long the fuzzer goes on.
        run.messages.setVerbosity(0);
    }
};

// The mode bytes the image harnesses start with: byte 0 bit 0 halftone, bits 1-2 the
// output depth (8, 16, 24, 32), bits 3-4 the zoom (1-3); byte 1 bit 0 key by color;
// bytes 2-4 the key color; byte 5 the key index; byte 6 the cell size.
inline constexpr std::size_t kImageModeBytes = 7;

inline void applyImageMode(const std::uint8_t* mode, ImageParams& params) {
    constexpr std::array<std::int32_t, 4> kDepths = {8, 16, 24, 32};
    params.halftone = (mode[0] & 1) != 0;
    params.bitsPerPixel = kDepths[(mode[0] >> 1) & 3];
    params.zoom = 1 + ((mode[0] >> 3) & 3) % 3;
    params.key.byColor = (mode[1] & 1) != 0;
    params.key.color = {mode[2], mode[3], mode[4], 0};
    params.key.index = mode[5];
    params.geometry.cellWidth = mode[6] & 0x3F;
    params.geometry.cellHeight = mode[6] >> 4;
}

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

inline constexpr std::size_t kPngSignatureBytes = 8;

inline std::uint32_t pngCrc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
    }
    return crc ^ 0xFFFFFFFFU;
}

// Walks a PNG file's chunks (length, type, data, checksum) and writes each one's
// checksum, so mutated files get past the checksum check.
inline void fixPngChecksums(std::vector<std::uint8_t>& png) {
    std::size_t at = kPngSignatureBytes;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = (std::uint32_t{png[at]} << 24U) | (std::uint32_t{png[at + 1]} << 16U) |
                                     (std::uint32_t{png[at + 2]} << 8U) | png[at + 3];
        if (length > png.size() - at - 12) {
            return;
        }
        const std::uint32_t crc = pngCrc32(png.data() + at + 4, 4 + std::size_t{length});
        std::uint8_t* out = png.data() + at + 8 + length;
        for (int i = 0; i < 4; ++i) {
            out[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        }
        at += 12 + std::size_t{length};
    }
}

}  // namespace zem::fuzz
