// Windows form of the file identity: an existing file is known by its volume serial
// number and file index (GetFileInformationByHandle, links and reparse points
// followed by the system), a missing one by its full path (GetFullPathNameW) in upper
// case, as Windows compares names without regard to case.
#include "platform/file_identity.hpp"

#include <windows.h>

#include <functional>
#include <memory>
#include <string_view>

#include "platform/windows/wide_path.hpp"

namespace zem {

namespace {

constexpr std::uint64_t kNoVolume = ~std::uint64_t{0};

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

std::string utf8Of(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    const int length = static_cast<int>(wide.size());
    const int needed = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(needed > 0 ? needed : 0), '\0');
    if (needed > 0) {
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, out.data(), needed, nullptr, nullptr);
    }
    return out;
}

// The full path in upper case, in UTF-8; the path itself when the system cannot say.
std::string normalisedPathOf(const std::wstring& wide) {
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(needed > 0 ? needed : 0, L'\0');
    if (needed == 0 || GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr) == 0) {
        full = wide;
    }
    full.resize(full.find(L'\0') == std::wstring::npos ? full.size() : full.find(L'\0'));
    if (!full.empty()) {
        // The invariant upper case, as file systems fold names (kernel32 only).
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, full.data(), static_cast<int>(full.size()), full.data(),
                      static_cast<int>(full.size()), nullptr, nullptr, 0);
    }
    return utf8Of(full);
}

// Kind, volume and index of an open file, device or folder.
void describeHandle(HANDLE handle, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK || GetFileInformationByHandle(handle, &info) == 0) {
        // A device (NUL, CON, a pipe): one per name.
        identity.kind = FileKind::Other;
        identity.device = kNoVolume;
        identity.inode = std::hash<std::string>{}(identity.normalisedPath);
        return;
    }
    const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    identity.kind = folder ? FileKind::Directory : FileKind::Regular;
    identity.device = info.dwVolumeSerialNumber;
    identity.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
}

}  // namespace

std::string followLinks(const std::string& hostPath) {
    // The system follows links itself when it opens, replaces or identifies a file.
    return hostPath;
}

FileIdentity identifyFile(const std::string& hostPath) {
    FileIdentity identity;
    const std::wstring wide = widePath(hostPath);
    if (wide.empty()) {
        identity.normalisedPath = hostPath;
        return identity;
    }
    identity.normalisedPath = normalisedPathOf(wide);
    // No access asked: only the identity is read. Folders open with backup semantics.
    const HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return identity;
    }
    const std::unique_ptr<void, HandleCloser> owner(handle);
    describeHandle(handle, identity);
    return identity;
}

}  // namespace zem
