/*
 * Runs bytes through the archive loader and reports the outcome as a GoogleTest result. File and
 * record-only input is first turned into a whole archive in memory, so all three entry points meet
 * in soundArchive. That opens the archive and, when the caller asks for contents, reads the
 * palette and then decodes the patterns in order, stopping at the first failure. The loader's
 * handle stays open until decoding is done and is closed on every way out.
 */
#include "support/archive_check.hpp"

#include <cstddef>
#include <limits>
#include <memory>

#include "zem_loader.h"

namespace zem::test {

std::uint32_t DecodedPattern::value(std::uint32_t x, std::uint32_t y) const {
    const std::size_t bpp = bytesPerPixel();
    // Nothing checks x and y against the size, so callers must stay inside the pattern. With width
    // 4 and 2 bytes per pixel, pixel (1, 2) starts at (2 * 4 + 1) * 2 = 18.
    const std::size_t at = (std::size_t{y} * width + x) * bpp;
    std::uint32_t out = 0;
    for (std::size_t b = 0; b < bpp; ++b) {
        // The first byte is the lowest: stored bytes 0x34, 0x12 give 0x1234.
        out |= static_cast<std::uint32_t>(pixels[at + b]) << (8 * b);
    }
    return out;
}

namespace {

struct ArchiveCloser {
    void operator()(ZemArchive* archive) const { zemClose(archive); }
};
using OpenArchive = std::unique_ptr<ZemArchive, ArchiveCloser>;

::testing::AssertionResult loaderFailure(const char* what, ZemError code) {
    return ::testing::AssertionFailure() << what << ": " << zemErrorName(code);
}

::testing::AssertionResult readPalette(const ZemArchive* archive, ArchiveContents& contents) {
    for (std::uint32_t i = 0; i < contents.palette.size(); ++i) {
        ZemPaletteEntry entry{};
        const ZemError code = zemPaletteEntry(archive, i, &entry);
        if (code != ZEM_OK) {
            return loaderFailure("palette entry", code) << " (" << i << ")";
        }
        contents.palette[i] = ArchiveColor{entry.blue, entry.green, entry.red, entry.fillFlag};
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult decodePattern(const ZemArchive* archive, std::uint32_t number, DecodedPattern& out) {
    ZemPatternInfo info{};
    ZemError code = zemPatternInfo(archive, number, &info);
    if (code != ZEM_OK) {
        return loaderFailure("pattern info", code) << " (pattern " << number << ")";
    }
    out.width = info.width;
    out.height = info.height;
    out.bitsPerPixel = info.bitsPerPixel;
    out.tcolor = info.tcolor;
    out.offsetX = info.offsetX;
    out.offsetY = info.offsetY;
    out.divHeight = info.divHeight;
    out.shortForm = info.form == ZEM_FORM_SHORT;
    out.runCoded = info.runCoded != 0;
    out.hasName = info.hasName != 0;
    // The length is passed along, so the copy does not depend on a terminating zero.
    out.name.assign(info.name, info.nameLength);
    out.keyColor = {info.keyBlue, info.keyGreen, info.keyRed};
    // Both buffers get the sizes the loader asks for before decoding, and those sizes are handed
    // back to it with the pointers.
    out.pixels.assign(static_cast<std::size_t>(zemPixelBufferSize(archive, number)), 0);
    out.mask.assign(static_cast<std::size_t>(zemMaskBufferSize(archive, number)), 0);
    code = zemDecodePattern(archive, number, out.pixels.data(), out.pixels.size(), out.mask.data(), out.mask.size());
    if (code != ZEM_OK) {
        return loaderFailure("decoding", code) << " (pattern " << number << ")";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult decodeAll(const ZemArchive* archive, ArchiveContents& contents) {
    contents.patternCount = zemPatternCount(archive);
    if (::testing::AssertionResult palette = readPalette(archive, contents); !palette) {
        return palette;
    }
    // Sized in full before the loop, so each pattern is decoded in place. After a failure, the
    // patterns behind the failing one still have their default values.
    contents.patterns.assign(contents.patternCount, DecodedPattern{});
    for (std::uint32_t n = 0; n < contents.patternCount; ++n) {
        if (::testing::AssertionResult decoded = decodePattern(archive, n, contents.patterns[n]); !decoded) {
            return decoded;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult soundArchive(const Bytes& archive, ArchiveContents* contents) {
    ZemArchive* opened = nullptr;
    ZemDiagnostic diagnostic{};
    const ZemError code = zemOpenMemory(archive.data(), archive.size(), &opened, &diagnostic);
    // This return comes before the handle gets an owner, so zemClose is not called for a failed
    // open.
    if (code != ZEM_OK) {
        return ::testing::AssertionFailure()
               << "the archive of " << archive.size() << " bytes is not sound: " << zemErrorName(code) << ", "
               << diagnostic.text;
    }
    const OpenArchive owner(opened);
    // Without contents the check ends with a successful open: no palette entry is read and no
    // pattern is decoded here.
    if (contents == nullptr) {
        return ::testing::AssertionSuccess() << "the archive is sound";
    }
    *contents = ArchiveContents{};
    // The contents were just reset, so nothing from an earlier call survives. On failure they keep
    // whatever was read up to that point.
    if (::testing::AssertionResult decoded = decodeAll(opened, *contents); !decoded) {
        return ::testing::AssertionFailure() << "the archive opened but " << decoded.message();
    }
    return ::testing::AssertionSuccess() << "the archive is sound";
}

::testing::AssertionResult soundArchiveFile(const std::filesystem::path& file, ArchiveContents* contents) {
    std::error_code error;
    // The error_code overload does not throw, so a missing or unreadable path becomes a test
    // failure instead of an exception.
    if (!std::filesystem::is_regular_file(file, error)) {
        return ::testing::AssertionFailure() << "no archive file " << file;
    }
    ::testing::AssertionResult result = soundArchive(readBytes(file), contents);
    if (!result) {
        // Puts the file name in front, since soundArchive sees bytes alone and cannot tell which
        // file failed.
        return ::testing::AssertionFailure() << file.filename().string() << ": " << result.message();
    }
    return result;
}

::testing::AssertionResult soundRecords(const Bytes& records, std::uint32_t patternCount, ArchiveContents* contents) {
    // Must come before the narrowing cast: 65536 would turn into 0 and the records would stand
    // behind a head that counts none.
    if (patternCount > std::numeric_limits<std::uint16_t>::max()) {
        return ::testing::AssertionFailure() << patternCount << " patterns do not fit an archive";
    }
    // The 1024 zero bytes stand for 256 palette entries of 4 bytes, which puts the records where a
    // whole archive has them.
    Bytes archive = archiveHead(static_cast<std::uint16_t>(patternCount), std::vector<std::uint8_t>(1024, 0));
    archive.insert(archive.end(), records.begin(), records.end());
    return soundArchive(archive, contents);
}

}  // namespace zem::test
