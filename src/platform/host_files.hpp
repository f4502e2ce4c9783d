// Files named the Windows way, handed to the host.
//
// zem's paths are the user's bytes: Shift-JIS, "\" or "/" between folders, perhaps a
// drive letter. Each host has one form of these (posix/host_files.cpp,
// windows/host_files.cpp); File and the rest of zem use only this interface.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace zem {

enum class FileAccess : std::uint8_t { Read, Write };

// Opens an existing file for reading or creates/truncates one for writing, in binary
// mode (no byte is translated); null when the host refuses.
std::FILE* openHostFile(std::string_view path, FileAccess access);

// What opening an input that has to be a regular file gave: the stream, or null with
// `notRegular` set when the path names something else (a FIFO, a device, a folder).
struct HostInput {
    std::FILE* stream = nullptr;
    bool notRegular = false;
};

// Opens an existing regular file for reading in binary mode. Anything else is refused
// without being opened for reading, as opening a FIFO waits until something writes to
// it; null without `notRegular` when the path names nothing or the host refuses.
HostInput openHostRegularFile(std::string_view path);

// Deletes a file; false when it did not exist or could not be removed.
bool removeHostFile(std::string_view path);

// Asks the host to start writing what the stream holds of its file to the disk now,
// without waiting for it. A file renamed over an older one must reach the disk before
// the rename completes on some file systems (ext4 flushes it there); started early and
// piece by piece behind the run, that flush finds little left to do. Only a hint:
// streams that are not files, and hosts without it, ignore it.
void startHostWriteback(std::FILE* stream);

// The host's reason for the file call that failed last on this thread ("Permission
// denied", "No space left on device"), read at once after the failure.
std::string lastHostErrorText();

// Opens each of the standard descriptors 0, 1 and 2 that is closed on the null device,
// so that no file the program opens later can take its number (a temporary output
// made descriptor 2 would receive the warnings). A closed standard output is opened
// for reading only: writing to it still fails, and the run still reports that.
// Called first by each program's main.
void reserveStandardDescriptors();

// Puts standard input, output and error in binary mode, so the CR LF zem writes
// reaches them byte for byte.
void useBinaryStandardStreams();

// Whether standard output and standard error both go to a terminal, so that a person
// sees what both streams write on one screen.
bool standardStreamsShareATerminal();

}  // namespace zem
