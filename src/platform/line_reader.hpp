// Text-mode line input for the settings file.
//
// CR LF is read as LF (a lone CR stays). A line is handed on in pieces of at most
// kMaxLinePiece bytes, its line feed included, like fgets into a 256-byte buffer.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace zem {

inline constexpr std::size_t kMaxLinePiece = 255;

class LineReader {
public:
    explicit LineReader(std::FILE* stream) : stream_(stream) {}

    // Reads the next piece into `line`; false at the end of the file.
    bool readPiece(std::string& line);
    // True when the last piece ended with its line feed (or the file ended).
    bool lastPieceEndedLine() const { return endedLine_; }

private:
    int nextChar();

    std::FILE* stream_;
    int pending_ = EOF;
    bool hasPending_ = false;
    bool endedLine_ = true;
};

}  // namespace zem
