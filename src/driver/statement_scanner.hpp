// The lexer of the settings language: walks one statement line and reads its numbers,
// letters and color triples, telling for each number what the warnings need to know.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zem {

constexpr bool isBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

constexpr bool isDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

constexpr bool isAsciiLetter(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

// A color triple as written: red, green, blue, each cut to its low 8 bits.
struct ColorTriple {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

enum class LetterCase { Any, LowerOnly };

// What reading a number found, for the warnings: whether there were digits, the
// digits as written, and whether they needed more than 32 bits (the value wrapped).
struct NumberRead {
    bool found = false;
    bool wrapped = false;
    std::string_view digits;
    std::int64_t value = 0;  // the number as written, with its sign; exact unless wrapped
};

// What reading a color triple found besides the color.
struct TripleRead {
    ColorTriple color;
    std::size_t numbersFound = 0;
    std::uint32_t largestValue = 0;  // the largest number as read (after any wrap)
    bool wrapped = false;
    std::string_view wrappedDigits;  // the digits of a number that wrapped
};

// Walks one statement line. Every rule consumes single-byte characters only, so the
// position never lands inside a double-byte character.
class Scanner {
public:
    Scanner(std::string_view text, std::size_t start) : text_(text), pos_(start) {}

    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    char peekAt(std::size_t ahead) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
    void advance(std::size_t count = 1) { pos_ = pos_ + count < text_.size() ? pos_ + count : text_.size(); }
    std::string_view rest() const { return atEnd() ? std::string_view{} : text_.substr(pos_); }

    bool skipIf(char ch);
    void skipBlanks();

    // Blanks, then decimal digits accumulated in 32 bits with wrap-around. Without
    // digits the target keeps its value.
    NumberRead readUnsigned(std::uint32_t& target);
    // Blanks, an optional sign (consumed even without digits after it), then digits.
    NumberRead readSigned(std::int32_t& target);

    // Tests each letter against the current character and consumes it when it
    // matches; a letter that does not match is passed over. Returns the number of
    // letters consumed.
    std::size_t consumeLetters(std::string_view letters, LetterCase letterCase);
    bool consumeLetter(char letter, LetterCase letterCase);

    // "[" or "(" right here, then red, green, blue, each followed by optional blanks
    // and an optional separator; the closing bracket is optional and need not match.
    std::optional<TripleRead> readColorTriple();

private:
    NumberRead readDigits(std::uint32_t& target);

    std::string_view text_;
    std::size_t pos_;
};

}  // namespace zem
