// Windows form of the outputs written whole: the temporary file is made with
// CreateFileW (CREATE_NEW, shared for deletion so that the interrupt handler can
// remove it while it is open) and put in place with ReplaceFileW, which keeps the
// replaced file's security and attributes, or MoveFileExW(MOVEFILE_REPLACE_EXISTING)
// for a new name. A device (NUL, CON) is written in place.
#include "platform/replacing_file.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string_view>

#include "platform/interrupt_cleanup.hpp"
#include "platform/sjis.hpp"
#include "platform/windows/wide_path.hpp"

namespace zem {

namespace {

constexpr unsigned kTemporaryNameAttempts = 100;
constexpr std::size_t kDriveLength = 2;  // "C:"

// A temporary name beside `finalPath`: a leading ".", the process and a counter in it.
std::string temporaryNameFor(const std::string& finalPath) {
    static unsigned counter = 0;
    std::size_t nameStart = findLastSeparator(finalPath, "\\/");
    if (nameStart != std::string::npos) {
        ++nameStart;
    } else {
        nameStart = finalPath.size() >= kDriveLength && finalPath[1] == ':' ? kDriveLength : 0;
    }
    return finalPath.substr(0, nameStart) + "." + finalPath.substr(nameStart) + "." +
           std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++) + ".tmp";
}

// True when the name is a device (NUL, CON, a pipe) rather than a file on a disk.
bool namesDevice(const std::wstring& wide) {
    const HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool device = GetFileType(handle) != FILE_TYPE_DISK;
    CloseHandle(handle);
    return device;
}

// A C stream over a new file; null (nothing left open) when it cannot be had.
std::FILE* streamOver(HANDLE handle) {
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* stream = _fdopen(descriptor, "wb");
    if (stream == nullptr) {
        _close(descriptor);
    }
    return stream;
}

}  // namespace

ReplacingFile ReplacingFile::create(const std::string& hostPath) {
    ReplacingFile out;
    const std::wstring finalWide = widePath(hostPath);
    if (finalWide.empty() || findLastSeparator(hostPath, "\\/") == hostPath.size() - 1) {
        return out;  // names no file
    }
    const DWORD attributes = GetFileAttributesW(finalWide.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return out;
    }
    if (namesDevice(finalWide)) {
        out.file_ = File(_wfopen(finalWide.c_str(), L"wb"));
        if (out.file_) {
            out.finalPath_ = hostPath;
        }
        return out;
    }
    for (unsigned attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const std::string temporary = temporaryNameFor(hostPath);
        const int slot = registerTemporaryFile(temporary);
        if (slot < 0) {
            return out;
        }
        const std::wstring temporaryWide = widePath(temporary);
        const HANDLE handle = CreateFileW(temporaryWide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            unregisterTemporaryFile(slot);
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            return out;
        }
        std::FILE* stream = streamOver(handle);
        if (stream == nullptr) {
            DeleteFileW(temporaryWide.c_str());
            unregisterTemporaryFile(slot);
            return out;
        }
        out.file_ = File(stream);
        out.finalPath_ = hostPath;
        out.temporaryPath_ = temporary;
        out.cleanupSlot_ = slot;
        return out;
    }
    return out;
}

bool ReplacingFile::placeTemporary(const std::string& temporaryPath, const std::string& finalPath) {
    const std::wstring temporaryWide = widePath(temporaryPath);
    const std::wstring finalWide = widePath(finalPath);
    const bool replaced = GetFileAttributesW(finalWide.c_str()) != INVALID_FILE_ATTRIBUTES &&
                          ReplaceFileW(finalWide.c_str(), temporaryWide.c_str(), nullptr,
                                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
    return replaced || MoveFileExW(temporaryWide.c_str(), finalWide.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void ReplacingFile::removeTemporary(const std::string& temporaryPath) {
    const std::wstring wide = widePath(temporaryPath);
    if (!wide.empty()) {
        DeleteFileW(wide.c_str());
    }
}

}  // namespace zem
