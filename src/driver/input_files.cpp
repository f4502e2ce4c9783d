#include "driver/input_files.hpp"

namespace zem {

File InputFiles::record(File file, std::string_view path) {
    if (file) {
        opened_.emplace_back(path);
    }
    return file;
}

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

File InputFiles::openImage(std::string_view path) {
    for (std::string& candidate : imageCandidates(path)) {
        lastTried_ = candidate;
        if (File file = File::openRead(candidate)) {
            return record(std::move(file), candidate);
        }
    }
    return File();
}

File InputFiles::openArchive(std::string_view path) {
    return record(File::openRead(path), path);
}

}  // namespace zem
