// The lexer of the settings language: numbers with their wrap and digits, signs,
// letters passed over, color triples, and a position that never runs past the line.
#include "driver/statement_scanner.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zem {
namespace {

// Blanks before the digits are skipped, but a letter or a minus sign stops the read at once, with
// nothing consumed and the target untouched.
TEST(StatementScanner, UnsignedNumbers) {
    struct Case {
        std::string text;
        bool found;
        bool wrapped;
        std::string digits;
        std::int64_t value;
        std::uint32_t target;  // 7 when no digits: the target keeps its value
        std::string rest;
    };
    // The target wraps at 32 bits while value stops at 4294967296, one above the largest number
    // that fits. So 4294967297 stores 1 in the target, and the digits keep the number as it was
    // written for use in messages.
    const std::vector<Case> cases = {
        {"42", true, false, "42", 42, 42, ""},
        {" \t42x", true, false, "42", 42, 42, "x"},
        {"x42", false, false, "", 0, 7, "x42"},
        {"", false, false, "", 0, 7, ""},
        {"  ", false, false, "", 0, 7, ""},
        {"-5", false, false, "", 0, 7, "-5"},
        {"4294967295", true, false, "4294967295", 4294967295, 4294967295U, ""},
        {"4294967297,", true, true, "4294967297", 4294967296, 1, ","},
        {"99999999999999999999", true, true, "99999999999999999999", 4294967296, 1661992959U, ""},
    };
    for (const Case& c : cases) {
        Scanner scan(c.text, 0);
        std::uint32_t target = 7;
        const NumberRead read = scan.readUnsigned(target);
        EXPECT_EQ(read.found, c.found) << c.text;
        EXPECT_EQ(read.wrapped, c.wrapped) << c.text;
        EXPECT_EQ(read.digits, c.digits) << c.text;
        EXPECT_EQ(read.value, c.value) << c.text;
        EXPECT_EQ(target, c.target) << c.text;
        EXPECT_EQ(scan.rest(), c.rest) << c.text;
    }
}

// A single sign is consumed before the digits are looked for. '- 4' therefore leaves ' 4', which a
// following read would take as a new number, and '--1' leaves '-1'.
TEST(StatementScanner, SignedNumbersConsumeTheSignEvenWithoutDigits) {
    struct Case {
        std::string text;
        bool found;
        std::int64_t value;
        std::int32_t target;  // 7 when no digits
        std::string rest;
    };
    // 2147483648 is one above the signed range: the target wraps to INT32_MIN, while value keeps
    // the number as written.
    const std::vector<Case> cases = {
        {"-12", true, -12, -12, ""}, {" +3,", true, 3, 3, ","}, {"-", false, 0, 7, ""},
        {"- 4", false, 0, 7, " 4"},  {"+x", false, 0, 7, "x"},  {"2147483648", true, 2147483648, INT32_MIN, ""},
        {"--1", false, 0, 7, "-1"},  {"\t-0", true, 0, 0, ""},
    };
    for (const Case& c : cases) {
        Scanner scan(c.text, 0);
        std::int32_t target = 7;
        const NumberRead read = scan.readSigned(target);
        EXPECT_EQ(read.found, c.found) << c.text;
        EXPECT_EQ(read.value, c.value) << c.text;
        EXPECT_EQ(target, c.target) << c.text;
        EXPECT_EQ(scan.rest(), c.rest) << c.text;
    }
}

TEST(StatementScanner, LettersThatDoNotMatchArePassedOver) {
    struct Case {
        std::string text;
        std::string letters;
        LetterCase letterCase;
        std::size_t consumed;
        std::string rest;
    };
    const std::vector<Case> cases = {
        {"ssign 1", "SSIGN", LetterCase::Any, 5, " 1"},
        {"sgn", "SSIGN", LetterCase::Any, 3, ""},
        {"SiGn", "SSIGN", LetterCase::Any, 4, ""},
        {"IV 3", "iv", LetterCase::LowerOnly, 0, "IV 3"},
        {"v", "iv", LetterCase::LowerOnly, 1, ""},
        {"", "OOM", LetterCase::Any, 0, ""},
        {"\x82\x81", "ALETTE", LetterCase::Any, 0, "\x82\x81"},
    };
    for (const Case& c : cases) {
        Scanner scan(c.text, 0);
        EXPECT_EQ(scan.consumeLetters(c.letters, c.letterCase), c.consumed) << c.text;
        EXPECT_EQ(scan.rest(), c.rest) << c.text;
    }
}

// Each part is cut to 8 bits, so 300 becomes 300 - 256 = 44 while largestValue keeps 300. A part
// left out stays 0 and holds its place: '[1,,3]' still puts 3 in blue. Either bracket closes
// either opening one, and a fourth number is left in the rest.
TEST(StatementScanner, ColorTriples) {
    struct Case {
        std::string text;
        std::uint8_t red, green, blue;
        std::size_t numbersFound;
        std::uint32_t largest;
        bool wrapped;
        std::string rest;
    };
    const std::vector<Case> cases = {
        {"[1,2,3]", 1, 2, 3, 3, 3, false, ""},
        {"(1 2 3] X", 1, 2, 3, 3, 3, false, " X"},
        {"[ 10 , 20 , 30 )", 10, 20, 30, 3, 30, false, ""},
        {"[300,0", 44, 0, 0, 2, 300, false, ""},
        {"[1,,3]", 1, 0, 3, 2, 3, false, ""},
        {"[4294967297,2,3]", 1, 2, 3, 3, 3, true, ""},
        {"(", 0, 0, 0, 0, 0, false, ""},
        {"[1,2,3,4]", 1, 2, 3, 3, 3, false, ",4]"},
    };
    for (const Case& c : cases) {
        Scanner scan(c.text, 0);
        const std::optional<TripleRead> read = scan.readColorTriple();
        // This must be an ASSERT, since the lines below read through the optional and may not run
        // when it is empty.
        ASSERT_TRUE(read.has_value()) << c.text;
        EXPECT_EQ(read->color.red, c.red) << c.text;
        EXPECT_EQ(read->color.green, c.green) << c.text;
        EXPECT_EQ(read->color.blue, c.blue) << c.text;
        EXPECT_EQ(read->numbersFound, c.numbersFound) << c.text;
        EXPECT_EQ(read->largestValue, c.largest) << c.text;
        EXPECT_EQ(read->wrapped, c.wrapped) << c.text;
        EXPECT_EQ(scan.rest(), c.rest) << c.text;
    }
    // The bracket has to stand exactly at the position: unlike the numbers, a triple does not skip
    // a leading blank.
    for (const std::string text : {"1,2,3", "{1,2,3}", " [1,2,3]", ""}) {
        Scanner scan(text, 0);
        EXPECT_FALSE(scan.readColorTriple().has_value()) << text;
        EXPECT_EQ(scan.rest(), text) << "a line without a bracket is left as it was";
    }
}

// Reading beyond the end gives '\0' and advancing stops at the end, so callers need no length
// checks of their own.
TEST(StatementScanner, NeverRunsPastTheLine) {
    const std::string line = "*Ab";
    Scanner scan(line, 1);
    EXPECT_EQ(scan.peek(), 'A');
    EXPECT_EQ(scan.peekAt(1), 'b');
    EXPECT_EQ(scan.peekAt(2), '\0');
    scan.advance(10);
    EXPECT_TRUE(scan.atEnd());
    EXPECT_EQ(scan.peek(), '\0');
    EXPECT_EQ(scan.rest(), "");
    // At the end peek gives '\0', yet skipIf must not accept it, or the position would move past
    // the line.
    EXPECT_FALSE(scan.skipIf('\0'));
    // Even a start beyond the end, 7 in a line of 3 characters, is brought back to an empty rest.
    Scanner past(line, 7);
    EXPECT_TRUE(past.atEnd());
    EXPECT_EQ(past.rest(), "");
}

}  // namespace
}  // namespace zem
