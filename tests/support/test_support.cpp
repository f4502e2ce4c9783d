/*
 * Gives the tests temporary folders, programs run through the shell, whole-file access, and
 * expected text and bytes to compare with zem's output. A static object sets the message form in
 * the environment, which started programs inherit. runProgram joins its folder, program and
 * arguments into one command line, each passed through shellQuote, and runZemBinary goes through
 * it too. The sjisText functions look up or format message texts, abortLine frames them, and
 * archiveHead is built from the little-endian appenders.
 */
#include "support/test_support.hpp"

#include <iconv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

#include "messages/message_catalogue.hpp"

namespace zem::test {

namespace {
// Runs a test starts, in the test program itself or as children, write the Shift-JIS
// message form whatever the machine's locale or the shell's ZEM_MESSAGES, as under
// ctest; a test that wants another form names it for its run.
struct ShiftJisMessagesByDefault {
    ShiftJisMessagesByDefault() { ::setenv("ZEM_MESSAGES", "sjis", 1); }
};
const ShiftJisMessagesByDefault kShiftJisMessagesByDefault;
}  // namespace

// create_directory returns false when the folder already exists, so a name in use leads to another
// random one and an existing folder is never adopted. Other errors throw at once; 100 taken names
// end in the runtime_error.
TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() / ("zem_test_" + std::to_string(rd()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {
// Makes text a single shell word. A quote cannot stand inside single quotes, so each one closes
// the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& text) {
    std::string out = "'";
    for (char ch : text) {
        if (ch == '\'') {
            out += "'\\''";
        } else {
            out += ch;
        }
    }
    return out + "'";
}
}  // namespace

RunResult runProgram(const std::filesystem::path& workDir, const std::string& program,
                     const std::vector<std::string>& args, bool captureErrors) {
    // The && keeps the program from running in the wrong folder when cd fails; the status is then
    // that of cd.
    std::string command = "cd " + shellQuote(workDir.string()) + " && " + shellQuote(program);
    for (const std::string& arg : args) {
        command += " " + shellQuote(arg);
    }
    // The shell resolves this path after the cd, but readText resolves it from the test's folder,
    // so workDir must be absolute when errors are captured. The file is visible in workDir while
    // the program runs.
    const std::filesystem::path errorFile = workDir / ".stderr.txt";
    if (captureErrors) {
        command += " 2>" + shellQuote(errorFile.string());
    }
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.output.append(buffer.data(), got);
    }
    const int status = pclose(pipe);
    // This is the shell's status: a shell that outlives a program killed by a signal reports a
    // value above 128, so -1 is not the only sign of a crash.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (captureErrors) {
        result.errors = readText(errorFile);
        std::filesystem::remove(errorFile);
    }
    return result;
}

std::optional<std::string> shiftJisToUtf8(std::string_view text) {
    iconv_t converter = iconv_open("UTF-8", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string in(text);
    // Three bytes for each input byte is enough: a one-byte half-width katakana takes three in
    // UTF-8, and a two-byte character needs no more than that per byte.
    std::string out(in.size() * 3 + 4, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(converter);
    // Invalid or cut-off input makes iconv return -1, and the part converted so far is dropped.
    if (result == static_cast<std::size_t>(-1)) {
        return std::nullopt;
    }
    // Trims the unused space: one two-byte kanji gets a 10-byte buffer, leaves 7 and ends as 3
    // bytes.
    out.resize(out.size() - outLeft);
    return out;
}

const char* sjisText(MessageId id) {
    // The id's number is the index, so the table has to keep the order of the enumeration.
    return kShiftJisTexts[static_cast<std::size_t>(id)];
}

std::string sjisText(const Status& status) {
    return statusText(MessageForm::ShiftJis, status);
}

bool toolAvailable(const std::string& tool) {
    return std::system(("command -v " + shellQuote(tool) + " > /dev/null 2>&1").c_str()) == 0;
}

RunResult runZemBinary(const std::filesystem::path& workDir, const std::vector<std::string>& args) {
    return runProgram(workDir, ZEM_BINARY, args);
}

std::vector<std::string> namesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> filesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        names.push_back(std::filesystem::relative(entry.path(), dir).generic_string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

Bytes readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeBytes(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// Adds a CR before each LF without looking at what precedes it, so the input should hold bare
// "\n"; "\r\n" would become "\r\r\n".
std::string crlf(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (ch == '\n') {
            out += '\r';
        }
        out += ch;
    }
    return out;
}

std::string abortLine(std::string_view text) {
    return "  " + std::string(text) + "  Abort.\r\n";
}

std::string abortLine(MessageId id) {
    // The text is framed with its printf placeholders unfilled. For a message with arguments, pass
    // the filled-in text to the other overload.
    return abortLine(std::string_view(sjisText(id)));
}

void put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// The low half goes first, so 0x12345678 is appended as 78 56 34 12.
void put32(Bytes& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void putText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

Bytes archiveHead(std::uint16_t patternCount, const std::vector<std::uint8_t>& paletteBgrf) {
    Bytes out;
    putText(out, "ZEM:8");
    out.push_back(0x01);
    put16(out, patternCount);
    put32(out, 4);
    out.insert(out.end(), paletteBgrf.begin(), paletteBgrf.end());
    // The fields above take 5 + 1 + 2 + 4 = 12 bytes, which leaves 1024 for the palette. A shorter
    // one is padded with zeros: 8 palette bytes end at 20 and 1016 zeros follow.
    out.resize(1036, 0);
    return out;
}

std::string normaliseIdent(const std::string& text) {
    std::string out = text;
    const std::string prefix = kIdentPrefix;
    std::size_t pos = 0;
    while ((pos = out.find(prefix, pos)) != std::string::npos) {
        const std::size_t start = pos + prefix.size();
        std::size_t end = out.find_first_of("\r\n", start);
        // An identification line without a line end runs to the end of the text. Otherwise the
        // replacement stops before the CR or LF, which stays.
        if (end == std::string::npos) {
            end = out.size();
        }
        out.replace(start, end - start, "<IDENT>");
        // The search resumes after the prefix just handled, so the same one is not found again and
        // the loop ends.
        pos = start;
    }
    return out;
}

}  // namespace zem::test
