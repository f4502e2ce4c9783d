// InputFiles: the one place the run opens what a settings file names (images, fonts,
// palette archives), so that every file the run read can be listed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file.hpp"

namespace zem {

// Longest image path a reader accepts, also after the settings directory is put in front.
inline constexpr std::size_t kMaxImagePath = 255;

class InputFiles {
public:
    // Drive and directory of the settings path as typed; image paths that do not
    // open as written are tried under it.
    void setSettingsPrefix(std::string prefix) { settingsPrefix_ = std::move(prefix); }
    const std::string& settingsPrefix() const { return settingsPrefix_; }

    // The files an image path names, in the order they are tried: as written, then
    // with the settings directory in front; paths longer than kMaxImagePath are left out.
    std::vector<std::string> imageCandidates(std::string_view path) const;
    // Opens the first of the image's candidates that is a regular file. A candidate
    // that names a FIFO, a device or a folder is passed over unopened, as one that does
    // not exist; when no candidate opens and one of them was such, the result says
    // notRegular and lastTried() is the first of them.
    InputFile openImage(std::string_view path);
    // Opens a palette archive as written, when it is a regular file.
    InputFile openArchive(std::string_view path);

    // With -W: openImage notes an image opened as written while the settings directory
    // holds a different file of the same name (another file with other bytes).
    void lookForShadowedImages() { lookForShadowed_ = true; }
    // The other file's path when the last image opened hid one, else empty; forgets it.
    std::string takeShadowedPath() { return std::exchange(shadowedPath_, std::string()); }

    // The path last tried by openImage (the one opened, when it succeeded; the one that
    // is no regular file, when that is why it failed).
    const std::string& lastTried() const { return lastTried_; }
    // The host's reason why openImage's last candidate that could not be opened failed.
    const std::string& lastReason() const { return lastReason_; }
    // Every file opened so far, in order, as it was opened.
    const std::vector<std::string>& opened() const { return opened_; }
    // Every path looked at so far, in order: the files opened and, before each image
    // opened (or for one that opened nowhere), its candidates that were missing or no
    // regular file, any of which would be found first once it is one.
    const std::vector<std::string>& looked() const { return looked_; }

private:
    InputFile record(InputFile input, std::string_view path);

    void noteShadowing(std::string_view opened, const std::string& joined);

    std::string settingsPrefix_;
    bool lookForShadowed_ = false;
    std::string shadowedPath_;
    std::string lastTried_;
    std::string lastReason_;
    std::vector<std::string> opened_;
    std::vector<std::string> looked_;
};

}  // namespace zem
