// RAII owner of an opened archive.
#pragma once

#include <string>

#include "zem_loader.h"

namespace zemdump {

class ArchiveHandle {
public:
    ArchiveHandle() = default;
    ~ArchiveHandle() { zemClose(archive_); }
    ArchiveHandle(const ArchiveHandle&) = delete;
    ArchiveHandle& operator=(const ArchiveHandle&) = delete;

    // Opens and checks the file; on failure error() says why.
    bool open(const std::string& path) {
        ZemDiagnostic diagnostic{};
        if (zemOpenFile(path.c_str(), &archive_, &diagnostic) != ZEM_OK) {
            error_ = diagnostic.text;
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
