/*
 * Opens an image by trying the path as written, then the same path behind run.basePrefix. When the
 * first try succeeds and the shadowing check is on, the prefixed path is also examined, and
 * recorded in shadowedPath if it holds a different file.
 */
#include "readers/image_file.hpp"

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "driver/run_state.hpp"
#include "platform/path.hpp"

namespace zem {

namespace {

constexpr std::size_t kCompareChunk = 64 * 1024;

// True when the two open files hold the same bytes.
bool sameBytes(File& first, File& second) {
    std::array<char, kCompareChunk> a{};
    std::array<char, kCompareChunk> b{};
    for (;;) {
        const std::size_t gotA = std::fread(a.data(), 1, a.size(), first.get());
        const std::size_t gotB = std::fread(b.data(), 1, b.size(), second.get());
        // Lengths are compared first, so files of unequal size differ at the latest where the
        // shorter one ends.
        if (gotA != gotB || std::string_view(a.data(), gotA) != std::string_view(b.data(), gotB)) {
            return false;
        }
        // Both counts are equal here, so a short read ends both files. A size that is an exact
        // multiple of the chunk takes one more round, which reads 0 bytes from each.
        if (gotA < a.size()) {
            return true;
        }
    }
}

// With -W: whether `other` (the path with the settings directory in front) names an
// existing file that is neither `opened` itself nor a copy of it.
bool isDifferentFile(std::string_view opened, std::string_view other) {
    std::error_code error;
    const std::filesystem::path openedPath = hostPath(opened);
    const std::filesystem::path otherPath = hostPath(other);
    // Any file system error counts as not different, so no shadowing is reported on doubt.
    if (!std::filesystem::is_regular_file(otherPath, error) ||
        std::filesystem::equivalent(openedPath, otherPath, error) || error) {
        return false;
    }
    File first = File::openRead(opened);
    File second = File::openRead(other);
    return first && second && !sameBytes(first, second);
}

}  // namespace

File openImageFile(RunState& run, std::string_view path) {
    std::string joined = run.basePrefix;
    joined.append(path);
    if (path.size() <= kMaxImagePath) {
        // Set before the open, so the path is on record even when the attempt fails.
        run.readers.openedPath.assign(path);
        File file = File::openRead(path);
        if (file) {
            if (run.readers.checkShadowing && !run.basePrefix.empty() && joined.size() <= kMaxImagePath &&
                isDifferentFile(path, joined)) {
                run.readers.shadowedPath = joined;
            }
            return file;
        }
    }
    // openedPath is left alone here, since the joined path is never tried. A path too long by
    // itself also ends here, because joining cannot shorten it.
    if (joined.size() > kMaxImagePath) {
        return File();
    }
    run.readers.openedPath = joined;
    return File::openRead(joined);
}

}  // namespace zem
