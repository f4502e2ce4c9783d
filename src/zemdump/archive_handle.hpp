// RAII owner of an opened archive.
#pragma once

#include <cstdint>
#include <string>

#include "zem_loader.h"

namespace zemdump {

class ArchiveHandle {
public:
    ArchiveHandle() = default;
    ~ArchiveHandle() { zemClose(archive_); }
    ArchiveHandle(const ArchiveHandle&) = delete;
    ArchiveHandle& operator=(const ArchiveHandle&) = delete;

    // Opens and checks the file, holding at most `maxBytes` of it; on failure error()
    // says why.
    bool open(const std::string& path, std::uint64_t maxBytes) {
        ZemDiagnostic diagnostic{};
        if (zemOpenFileWithin(path.c_str(), maxBytes, &archive_, &diagnostic) != ZEM_OK) {
            error_ = diagnostic.text;
            if (diagnostic.code == ZEM_E_TOO_LARGE) {
                error_ += " (--budget raises it)";
            }
            return false;
        }
        return true;
    }
    const ZemArchive* get() const { return archive_; }
    const std::string& error() const { return error_; }

private:
    ZemArchive* archive_ = nullptr;
    std::string error_;
};

}  // namespace zemdump
