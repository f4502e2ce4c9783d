#include "readers/image_file.hpp"

#include <string>

#include "driver/run_state.hpp"

namespace zem {

File openImageFile(RunState& run, std::string_view path) {
    if (path.size() <= kMaxImagePath) {
        run.readers.openedPath.assign(path);
        File file = File::openRead(path);
        if (file) {
            run.openedFiles.record(path);
            return file;
        }
    }
    std::string joined = run.basePrefix;
    joined.append(path);
    if (joined.size() > kMaxImagePath) {
        return File();
    }
    run.readers.openedPath = joined;
    File file = File::openRead(joined);
    if (file) {
        run.openedFiles.record(joined);
    }
    return file;
}

}  // namespace zem
