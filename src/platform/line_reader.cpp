/*
 * Turns a byte stream into line pieces: readPiece skips a byte-order mark on its first call, then
 * takes characters from nextChar, which folds CR LF, and below it rawChar, which serves
 * pushed-back bytes before the stream.
 */
#include "platform/line_reader.hpp"

namespace zem {

int LineReader::rawChar() {
    if (pushedCount_ > 0) {
        return pushedBack_[--pushedCount_];
    }
    return std::getc(stream_);
}

void LineReader::pushBack(int ch) {
    if (ch != EOF && pushedCount_ < pushedBack_.size()) {
        pushedBack_[pushedCount_++] = ch;
    }
}

void LineReader::skipByteOrderMark() {
    std::array<int, kUtf8ByteOrderMark.size()> head{};
    std::size_t got = 0;
    bool matches = true;
    while (matches && got < head.size()) {
        head[got] = rawChar();
        matches = head[got] == static_cast<unsigned char>(kUtf8ByteOrderMark[got]);
        ++got;
    }
    if (matches) {
        skippedMark_ = true;
        return;
    }
    // Given back in reverse, so the last-in, first-out store returns them in file order: EF BB 41
    // is pushed as 41, BB, EF.
    while (got > 0) {
        pushBack(head[--got]);
    }
}

int LineReader::nextChar() {
    const int ch = rawChar();
    if (ch == '\r') {
        const int following = rawChar();
        if (following == '\n') {
            return '\n';
        }
        pushBack(following);
    }
    return ch;
}

bool LineReader::readPiece(std::string& line) {
    if (!started_) {
        started_ = true;
        skipByteOrderMark();
    }
    line.clear();
    // A line of 300 bytes comes as 255 and then 45, and only the second piece sets endedLine_.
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
