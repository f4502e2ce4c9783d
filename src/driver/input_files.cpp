#include "driver/input_files.hpp"

namespace zem {

File InputFiles::record(File file, std::string_view path) {
    if (file) {
        opened_.emplace_back(path);
    }
    return file;
}

File InputFiles::openImage(std::string_view path) {
    if (path.size() <= kMaxImagePath) {
        lastTried_.assign(path);
        File file = File::openRead(path);
        if (file) {
            return record(std::move(file), path);
        }
    }
    std::string joined = settingsPrefix_;
    joined.append(path);
    if (joined.size() > kMaxImagePath) {
        return File();
    }
    lastTried_ = joined;
    return record(File::openRead(joined), joined);
}

File InputFiles::openArchive(std::string_view path) {
    return record(File::openRead(path), path);
}

}  // namespace zem
