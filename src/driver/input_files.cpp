/*
 * Turns an image path into at most two candidates, opens the first that is a regular file, and
 * logs paths as it goes. Misses go into looked_ only, while a file that opens goes into both
 * looked_ and opened_. Archives skip the candidate search but share the same logging.
 */
#include "driver/input_files.hpp"

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/file.hpp"
#include "platform/host_files.hpp"
#include "platform/path.hpp"

namespace zem {

namespace {

// Whether `other` names an existing file that is neither `opened` itself nor a copy.
bool isDifferentFile(std::string_view opened, std::string_view other) {
    std::error_code error;
    const std::filesystem::path otherPath = hostPath(other);
    // The trailing test of error catches a failed equivalent(), so a comparison that could not be
    // made counts as no difference.
    if (!std::filesystem::is_regular_file(otherPath, error) ||
        std::filesystem::equivalent(hostPath(opened), otherPath, error) || error) {
        return false;
    }
    File first = File::openRead(opened);
    File second = File::openRead(other);
    return first && second && !sameBytes(first, second);
}

}  // namespace

void InputFiles::noteShadowing(std::string_view opened, const std::string& joined) {
    // The cheap tests come first, so file contents are compared only when asked for.
    if (lookForShadowed_ && !settingsPrefix_.empty() && opened != joined && isDifferentFile(opened, joined)) {
        shadowedPath_ = joined;
    }
}

InputFile InputFiles::record(InputFile input, std::string_view path) {
    looked_.emplace_back(path);
    if (input) {
        opened_.emplace_back(path);
    }
    return input;
}

// With a 10-byte prefix, a 250-byte path yields only itself, since 260 exceeds 255. An empty
// prefix yields the same path twice.
std::vector<std::string> InputFiles::imageCandidates(std::string_view path) const {
    std::vector<std::string> candidates;
    if (path.size() <= kMaxImagePath) {
        candidates.emplace_back(path);
    }
    std::string joined = settingsPrefix_;
    joined.append(path);
    if (joined.size() <= kMaxImagePath) {
        candidates.push_back(std::move(joined));
    }
    return candidates;
}

InputFile InputFiles::openImage(std::string_view path) {
    const std::vector<std::string> candidates = imageCandidates(path);
    std::optional<std::string> firstNotRegular;
    for (std::size_t n = 0; n < candidates.size(); ++n) {
        lastTried_ = candidates[n];
        InputFile input = openRegularFile(candidates[n]);
        if (input) {
            if (n == 0 && candidates.size() > 1) {
                noteShadowing(candidates[0], candidates[1]);
            }
            return record(std::move(input), candidates[n]);
        }
        looked_.push_back(candidates[n]);
        if (input.notRegular && !firstNotRegular) {
            firstNotRegular = candidates[n];
        } else if (!input.notRegular) {
            // A later failure overwrites an earlier one's reason.
            lastReason_ = lastHostErrorText();
        }
    }
    if (firstNotRegular) {
        // The loop may have moved lastTried_ on to a later candidate, so it is set back.
        lastTried_ = *firstNotRegular;
        return InputFile{File(), true};
    }
    return InputFile{};
}

InputFile InputFiles::openArchive(std::string_view path) {
    return record(openRegularFile(path), path);
}

}  // namespace zem
