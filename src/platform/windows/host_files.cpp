// Windows form of the host files: the path goes to the wide-character file functions
// as written ("\", "/" and drive letters are the system's own), its bytes read as
// Shift-JIS (code page 932) whatever the current ANSI code page is.
#include "platform/host_files.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/file.hpp"
#include "platform/path.hpp"
#include "platform/sjis.hpp"
#include "platform/windows/wide_path.hpp"

namespace zem {

TextCoding hostTextCoding(std::string_view) {
    return TextCoding::ShiftJis;
}

std::string hostPath(std::string_view path) {
    return std::string(path);
}

std::string joinFolder(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    const bool driveAlone = splitPath(folder).drive.size() == folder.size();
    if (!endsWithSeparator(folder) && !driveAlone) {
        joined.push_back('/');
    }
    return joined.append(name);
}

std::FILE* openHostFile(std::string_view path, FileAccess access) {
    const std::wstring wide = widePath(path);
    if (wide.empty()) {
        return nullptr;
    }
    return _wfopen(wide.c_str(), access == FileAccess::Read ? L"rb" : L"wb");
}

namespace {

// The handle as a read stream; null (the handle closed) on failure.
std::FILE* readStream(HANDLE handle) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "rb");
    if (stream == nullptr) {
        _close(fd);
    }
    return stream;
}

}  // namespace

// A folder is known by its attributes. Opening never waits on Windows (a pipe or device
// answers at once), so anything else is opened and refused when it is not on a disk.
HostInput openHostRegularFile(std::string_view path) {
    const std::wstring wide = widePath(path);
    if (wide.empty()) {
        return {};
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {nullptr, true};
    }
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return {nullptr, true};
    }
    return {readStream(handle), false};
}

bool removeHostFile(std::string_view path) {
    const std::wstring wide = widePath(path);
    return !wide.empty() && DeleteFileW(wide.c_str()) != 0;
}

std::string lastHostErrorText() {
    const DWORD error = GetLastError();
    if (error == ERROR_SUCCESS) {
        return errnoText(errno);
    }
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = length > 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(error);
    LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason;
}

void reserveStandardDescriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (_get_osfhandle(descriptor) >= 0) {
            continue;
        }
        const int opened = _open("NUL", descriptor == 2 ? _O_WRONLY : _O_RDONLY);
        if (opened >= 0 && opened != descriptor) {
            _dup2(opened, descriptor);
            _close(opened);
        }
    }
}

bool standardStreamsShareATerminal() {
    return _isatty(_fileno(stdout)) != 0 && _isatty(_fileno(stderr)) != 0;
}

void useBinaryStandardStreams() {
    (void)_setmode(_fileno(stdin), _O_BINARY);
    (void)_setmode(_fileno(stdout), _O_BINARY);
    (void)_setmode(_fileno(stderr), _O_BINARY);
}

// Windows starts writing a closed file's data on its own; nothing to ask for.
void startHostWriteback(std::FILE*) {}

}  // namespace zem
