// Windows form of the outputs written whole: the temporary file is made with
// CreateFileW (CREATE_NEW, shared for deletion so that the interrupt handler can
// remove it while it is open) and put in place with ReplaceFileW, which keeps the
// replaced file's security and attributes, or MoveFileExW(MOVEFILE_REPLACE_EXISTING)
// for a new name. A device (NUL, CON) is written in place. A temporary file whose
// process OpenProcess no longer finds, or finds ended, is stale.
#include "platform/replacing_file.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string_view>

#include "platform/interrupt_cleanup.hpp"
#include "platform/sjis.hpp"
#include "platform/windows/wide_path.hpp"

namespace zem {

namespace {

constexpr unsigned kTemporaryNameAttempts = 100;
constexpr std::size_t kDriveLength = 2;  // "C:"

// A path split into its folder (empty, a drive, or ending in a separator) and its name.
struct FolderAndName {
    std::string folder;
    std::string name;
};

FolderAndName splitFolder(const std::string& path) {
    std::size_t nameStart = findLastSeparator(path, "\\/", hostTextCoding(path));
    if (nameStart != std::string::npos) {
        ++nameStart;
    } else {
        nameStart = path.size() >= kDriveLength && path[1] == ':' ? kDriveLength : 0;
    }
    return {path.substr(0, nameStart), path.substr(nameStart)};
}

// A temporary name beside `finalPath`: a leading ".", the process and a counter in it.
std::string temporaryNameFor(const std::string& finalPath) {
    static unsigned counter = 0;
    const FolderAndName parts = splitFolder(finalPath);
    return parts.folder + temporaryFileName(parts.name, GetCurrentProcessId(), counter++);
}

// Whether the process numbered `process` no longer runs: none has that number, or the
// one a handle still holds has ended. One that may not be opened still runs.
bool processGone(std::uint64_t process) {
    if (process > MAXDWORD || process == GetCurrentProcessId()) {
        return false;
    }
    const HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(process));
    if (handle == nullptr) {
        return GetLastError() == ERROR_INVALID_PARAMETER;
    }
    const bool ended = WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
    CloseHandle(handle);
    return ended;
}

// The found file's name in the form temporaryFileOwner reads, when it begins with
// `prefix` (".NAME." in UTF-16) and the rest is ASCII; empty otherwise.
std::string foundTemporaryName(const wchar_t* found, const std::wstring& prefix, const std::string& name) {
    const std::wstring_view foundName(found);
    if (!foundName.starts_with(prefix)) {
        return {};
    }
    std::string narrow(".");
    narrow.append(name).append(".");
    for (const wchar_t character : foundName.substr(prefix.size())) {
        if (character == 0 || character >= 0x80) {
            return {};
        }
        narrow += static_cast<char>(character);
    }
    return narrow;
}

struct SearchCloser {
    void operator()(HANDLE search) const { FindClose(search); }
};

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
    if (finalWide.empty() || findLastSeparator(hostPath, "\\/", hostTextCoding(hostPath)) == hostPath.size() - 1) {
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
    removeStaleTemporaries(hostPath);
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

void ReplacingFile::removeStaleTemporaries(const std::string& finalPath) {
    const FolderAndName parts = splitFolder(finalPath);
    const std::wstring folder = widePath(parts.folder);
    const std::wstring prefix = widePath("." + parts.name + ".");
    if (prefix.empty() || folder.empty() != parts.folder.empty()) {
        return;
    }
    WIN32_FIND_DATAW found{};
    const HANDLE first = FindFirstFileW((folder + prefix + L"*.tmp").c_str(), &found);
    if (first == INVALID_HANDLE_VALUE) {
        return;
    }
    const std::unique_ptr<void, SearchCloser> search(first);
    do {
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
            continue;
        }
        const std::optional<std::uint64_t> owner =
            temporaryFileOwner(foundTemporaryName(found.cFileName, prefix, parts.name), parts.name);
        if (owner && processGone(*owner)) {
            DeleteFileW((folder + found.cFileName).c_str());
        }
    } while (FindNextFileW(search.get(), &found) != 0);
}

}  // namespace zem
