// Helpers shared by the tests: temporary folders, running the real zem binary, and
// reading and writing whole files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messages/message_id.hpp"
#include "messages/status.hpp"

namespace zem::test {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system's temporary directory, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

struct RunResult {
    int exitStatus = -1;
    std::string output;  // everything written to standard output
    std::string errors;  // standard error, when it was captured
};

// Runs `program` in `workDir` with the arguments; with `captureErrors` its standard
// error is kept in `errors` (otherwise it goes where the test's own goes).
RunResult runProgram(const std::filesystem::path& workDir, const std::string& program,
                     const std::vector<std::string>& args, bool captureErrors = false);

// True when the shell finds `tool` (a name on the PATH or a path).
bool toolAvailable(const std::string& tool);

// Runs the zem binary in `workDir` with the arguments.
RunResult runZemBinary(const std::filesystem::path& workDir, const std::vector<std::string>& args);

// Every file and folder under `dir`, relative to it with "/" separators, sorted.
std::vector<std::string> filesIn(const std::filesystem::path& dir);

// The names in `dir` itself, sorted (a link by its own name).
std::vector<std::string> namesIn(const std::filesystem::path& dir);

Bytes readBytes(const std::filesystem::path& file);
std::string readText(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const Bytes& bytes);
void writeText(const std::filesystem::path& file, const std::string& text);

// Shift-JIS (code page 932) text decoded to UTF-8 by the C library; nothing when the
// text is not valid Shift-JIS or the library has no converter for it.
std::optional<std::string> shiftJisToUtf8(std::string_view text);

// Text with every "\n" written as "\r\n", as zem's text outputs are.
std::string crlf(const std::string& text);

// Little-endian appenders for building expected bytes and fixtures.
void put16(Bytes& out, std::uint32_t value);
void put32(Bytes& out, std::uint32_t value);
void putText(Bytes& out, const std::string& text);

// The 1036 bytes of header and palette that zem writes.
Bytes archiveHead(std::uint16_t patternCount, const std::vector<std::uint8_t>& paletteBgrf);

// The Shift-JIS text of a message, as zem writes it by default (a printf format where
// the message takes arguments).
const char* sjisText(MessageId id);
// The Shift-JIS text of a failed status, its arguments filled in (not framed).
std::string sjisText(const Status& status);

// The line a run ends with when it stops on a failure: the failure's text framed as zem
// writes it to the console ("  text  Abort." and CR LF).
std::string abortLine(std::string_view text);
std::string abortLine(MessageId id);

// The identification line's fixed beginning.
inline constexpr char kIdentPrefix[] = "ZEM32(Win32): bmp(s) to ZEM converter / ";

// Replaces the version text after kIdentPrefix up to the line end with "<IDENT>".
std::string normaliseIdent(const std::string& text);

}  // namespace zem::test
