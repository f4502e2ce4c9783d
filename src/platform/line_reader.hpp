// Text-mode line input for the settings file.
//
// CR LF is read as LF (a lone CR stays). A line is handed on in pieces of at most
// kMaxLinePiece bytes, its line feed included, like fgets into a 256-byte buffer.
// A UTF-8 byte-order mark at the very start of the file is skipped, so the first line
// of a file from an editor that writes one reads like any other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace zem {

inline constexpr std::size_t kMaxLinePiece = 255;
// The UTF-8 encoding of U+FEFF, written by some editors at the start of a text file.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

class LineReader {
public:
    explicit LineReader(std::FILE* stream) : stream_(stream) {}

    // Reads the next piece into `line`; false at the end of the file.
    bool readPiece(std::string& line);
    // True when the last piece ended with its line feed (or the file ended).
    bool lastPieceEndedLine() const { return endedLine_; }
    // True when the file began with a UTF-8 byte-order mark (known after the first piece).
    bool skippedByteOrderMark() const { return skippedMark_; }

private:
    int nextChar();
    int rawChar();
    void pushBack(int ch);
    void skipByteOrderMark();

    std::FILE* stream_;
    // Bytes read ahead and given back, taken last in, first out.
    std::array<int, kUtf8ByteOrderMark.size()> pushedBack_{};
    std::size_t pushedCount_ = 0;
    bool started_ = false;
    bool skippedMark_ = false;
    bool endedLine_ = true;
};

}  // namespace zem
