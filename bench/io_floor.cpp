// The part of a zem run that converts nothing: reads an input file a megabyte at a time
// into a fresh image block of the converted image's size (wrapping around when the
// input is the larger, the rest of the block written once when it is the smaller, so
// that every page of the image is touched once, as the fill does), and writes an
// archive-sized output from that memory through the archive's writer, replacing the
// previous output as a run does (temporary file, rename). What is left of a run's
// time once this is taken away is the conversion itself; bench/compare.sh prints both.
//
// usage: io_floor INPUT BLOCK_BYTES OUTPUT_BYTES OUTPUT
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "platform/binary_writer.hpp"
#include "platform/byte_block.hpp"
#include "platform/file.hpp"
#include "platform/replacing_file.hpp"

namespace {

std::uint64_t number(const char* text) {
    return std::strtoull(text, nullptr, 10);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: io_floor INPUT BLOCK_BYTES OUTPUT_BYTES OUTPUT\n");
        return 2;
    }
    zem::File input = zem::File::openRead(argv[1]);
    const std::uint64_t inputBytes = input ? input.remainingBytes().value_or(0) : 0;
    const std::uint64_t blockBytes = number(argv[2]);
    const std::uint64_t outputBytes = number(argv[3]);
    if (!input || blockBytes == 0) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    zem::ByteBlock block(static_cast<std::size_t>(blockBytes));
    constexpr std::uint64_t kChunk = std::uint64_t{1} << 20U;
    for (std::uint64_t at = 0; at < inputBytes;) {
        const std::uint64_t offset = at % blockBytes;
        const std::uint64_t piece = std::min({kChunk, inputBytes - at, blockBytes - offset});
        if (!zem::readExact(input.get(),
                            std::span<std::uint8_t>(block.data() + offset, static_cast<std::size_t>(piece)))) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        at += piece;
    }
    if (inputBytes < blockBytes) {
        std::memset(block.data() + inputBytes, 0x5A, static_cast<std::size_t>(blockBytes - inputBytes));
    }
    zem::ReplacingFile output = zem::ReplacingFile::create(argv[4]);
    if (!output) {
        std::fprintf(stderr, "cannot write %s\n", argv[4]);
        return 1;
    }
    bool written = false;
    {
        zem::BinaryWriter writer(output.takeFile());
        // The block's bytes, over and over, in pieces the size a cell row might have.
        constexpr std::uint64_t kPiece = 4096;
        std::uint64_t at = 0;
        while (at < outputBytes) {
            const std::uint64_t offset = at % blockBytes;
            const std::uint64_t piece = std::min({kPiece, outputBytes - at, blockBytes - offset});
            writer.putBytes(std::span<const std::uint8_t>(block.data() + offset, static_cast<std::size_t>(piece)));
            at += piece;
        }
        written = writer.finish();
    }
    if (!written || !output.commit()) {
        std::fprintf(stderr, "cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
