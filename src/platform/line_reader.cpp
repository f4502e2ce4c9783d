#include "platform/line_reader.hpp"

namespace zem {

int LineReader::nextChar() {
    int ch = EOF;
    if (hasPending_) {
        hasPending_ = false;
        ch = pending_;
    } else {
        ch = std::getc(stream_);
    }
    if (ch == '\r') {
        const int following = std::getc(stream_);
        if (following == '\n') {
            return '\n';
        }
        pending_ = following;
        hasPending_ = following != EOF;
    }
    return ch;
}

bool LineReader::readPiece(std::string& line) {
    line.clear();
    while (line.size() < kMaxLinePiece) {
        const int ch = nextChar();
        if (ch == EOF) {
            endedLine_ = true;
            return !line.empty();
        }
        line.push_back(static_cast<char>(ch));
        if (ch == '\n') {
            endedLine_ = true;
            return true;
        }
    }
    endedLine_ = false;
    return true;
}

}  // namespace zem
