/*
 * Moves a position forward through one statement line, reading numbers, letters and color triples
 * from it. Signed and unsigned reads both end in readDigits, and readColorTriple is built on
 * readUnsigned. The targets get the 32-bit value, while NumberRead and TripleRead tell separately
 * whether that value is what was written.
 */
#include "driver/statement_scanner.hpp"

#include <algorithm>
#include <array>

#include "platform/sjis.hpp"

namespace zem {

namespace {

constexpr std::uint32_t kColorComponentMask = 0xFF;
constexpr std::uint64_t kWrapLimit = std::uint64_t{1} << 32;

}  // namespace

bool Scanner::skipIf(char ch) {
    if (!atEnd() && peek() == ch) {
        advance();
        return true;
    }
    return false;
}

void Scanner::skipBlanks() {
    while (!atEnd() && isBlank(peek())) {
        advance();
    }
}

NumberRead Scanner::readUnsigned(std::uint32_t& target) {
    skipBlanks();
    return readDigits(target);
}

NumberRead Scanner::readSigned(std::int32_t& target) {
    skipBlanks();
    bool negative = false;
    if (peek() == '+' || peek() == '-') {
        negative = peek() == '-';
        advance();
    }
    std::uint32_t magnitude = 0;
    NumberRead read = readDigits(magnitude);
    if (read.found) {
        // The negation is unsigned, where it cannot overflow: for -5, 0U - 5 is 4294967291, which
        // converts to -5. read.value keeps the number as written, so 3000000000 stays exact there
        // although the target becomes -1294967296.
        target = static_cast<std::int32_t>(negative ? 0U - magnitude : magnitude);
        read.value = negative ? -read.value : read.value;
    }
    return read;
}

std::size_t Scanner::consumeLetters(std::string_view letters, LetterCase letterCase) {
    std::size_t consumed = 0;
    for (const char letter : letters) {
        if (consumeLetter(letter, letterCase)) {
            ++consumed;
        }
    }
    return consumed;
}

bool Scanner::consumeLetter(char letter, LetterCase letterCase) {
    if (atEnd()) {
        return false;
    }
    // Only the scanned character is upper-cased, so with LetterCase::Any the letters asked for
    // must be capitals.
    const char ch = letterCase == LetterCase::Any ? upperAsciiChar(peek()) : peek();
    if (ch == letter) {
        advance();
        return true;
    }
    return false;
}

std::optional<TripleRead> Scanner::readColorTriple() {
    if (peek() != '[' && peek() != '(') {
        return std::nullopt;
    }
    advance();
    std::array<std::uint32_t, 3> values{};
    TripleRead read;
    // A missing number leaves its component 0 and is not counted, and the loop goes on: `[,5,300]`
    // gives numbersFound 2, largestValue 300 and the color 0, 5, 44.
    for (std::size_t i = 0; i < values.size(); ++i) {
        const NumberRead number = readUnsigned(values[i]);
        read.numbersFound += number.found ? 1 : 0;
        if (number.wrapped) {
            read.wrapped = true;
            read.wrappedDigits = number.digits;
        }
        read.largestValue = std::max(read.largestValue, values[i]);
        skipBlanks();
        const bool last = i + 1 == values.size();
        if (!last) {
            skipIf(',');
        } else if (peek() == ']' || peek() == ')') {
            advance();
        }
    }
    read.color = ColorTriple{static_cast<std::uint8_t>(values[0] & kColorComponentMask),
                             static_cast<std::uint8_t>(values[1] & kColorComponentMask),
                             static_cast<std::uint8_t>(values[2] & kColorComponentMask)};
    return read;
}

NumberRead Scanner::readDigits(std::uint32_t& target) {
    NumberRead read;
    if (atEnd() || !isDigit(peek())) {
        return read;
    }
    const std::size_t start = pos_;
    std::uint32_t value = 0;
    std::uint64_t exact = 0;
    while (!atEnd() && isDigit(peek())) {
        const auto digit = static_cast<std::uint32_t>(peek() - '0');
        value = value * 10U + digit;
        // Stops at 2^32 and stays there, so it cannot overflow however many digits follow, while
        // value wraps: 4294967297 leaves 1 in value and sets wrapped.
        exact = std::min(exact * 10U + digit, kWrapLimit);
        advance();
    }
    target = value;
    read.found = true;
    read.wrapped = exact >= kWrapLimit;
    read.digits = text_.substr(start, pos_ - start);
    read.value = static_cast<std::int64_t>(exact);
    return read;
}

}  // namespace zem
