// The table of "*" directives: each word found by its first letter in either case and
// by no other, no letter twice, and the words that take no arguments leaving the text
// after them unread, as the warnings of -W say.
#include "driver/directives.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "messages/message_catalogue.hpp"
#include "platform/sjis.hpp"
#include "support/statement_harness.hpp"

namespace zem::test {
namespace {

// A statement interpreter whose warnings (English) go to a string.
struct WarnedHarness {
    WarnedHarness() {
        // No settings file is read here, so the name and line that warnings begin with are set by
        // hand. Verbosity 0 quiets the ordinary messages, while warnings still reach the
        // diagnostic stream.
        MessageSink& messages = harness.run.messages;
        messages.setForm(MessageForm::English);
        messages.setDiagnosticStream(warningWriter);
        messages.setSettingsFile("set.txt");
        messages.setLine(1);
        harness.run.warnings.enable(messages);
        messages.setVerbosity(0);
    }
    std::string interpret(const std::string& line) {
        // Clearing first means the returned text holds the warnings of this line alone.
        warnings.clear();
        harness.line(line);
        return warnings;
    }

    // The order of these members matters: the writer takes the address of the string, and the
    // harness is given the writer. Members are destroyed in reverse, so the harness goes first and
    // its stream outlives it.
    std::string warnings;
    TextWriter warningWriter{&warnings};
    StatementHarness harness;
};

TEST(DirectiveTable, NoLetterOrWordTwice) {
    std::set<char> letters;
    std::set<std::string> words;
    for (const Directive& directive : directiveTable()) {
        // Has to stop the test, since front() on an empty word is undefined.
        ASSERT_FALSE(directive.word.empty());
        EXPECT_TRUE(letters.insert(upperAsciiChar(directive.word.front())).second) << directive.word;
        EXPECT_TRUE(words.insert(upperAscii(directive.word, TextCoding::ShiftJis)).second) << directive.word;
    }
    // Letters are distinct, so this is also the number of directives; a new one has to raise it.
    EXPECT_EQ(letters.size(), 8U);
}

TEST(DirectiveTable, EachLetterFindsItsDirectiveInEitherCaseAndNoOther) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const Directive* upper = findDirective(letter);
        EXPECT_EQ(findDirective(lowerAsciiChar(letter)), upper) << letter;
        if (upper != nullptr) {
            EXPECT_EQ(upper->word.front(), letter);
        }
    }
    for (const Directive& directive : directiveTable()) {
        // Compares addresses, so findDirective must return the table's own entry. The loop takes
        // references for the same reason: a copy would have another address.
        EXPECT_EQ(findDirective(directive.word.front()), &directive) << directive.word;
    }
    for (const char other : {'[', '(', '0', '-', '\0', '*'}) {
        EXPECT_EQ(findDirective(other), nullptr) << other;
    }
}

TEST(DirectiveTable, EveryWordIsRecognisedInFullAndTakenForWhenLonger) {
    for (const Directive& directive : directiveTable()) {
        const std::string word(directive.word);
        WarnedHarness h;
        // A full word followed by an argument, such as "*Zoom 8", must not be reported as a guess;
        // "*Zoomq" below must be.
        EXPECT_EQ(h.interpret("*" + word + " 8").find("is taken for"), std::string::npos) << word;
        h.interpret("*" + word + "q");
        // The expected text is built from the catalogue, so rewording the message does not break
        // the test. The temporary strings behind c_str() live until the whole expression ends.
        EXPECT_NE(h.warnings.find(formatMessage(MessageForm::English, msg::WarnWordTakenFor, ("*" + word + "q").c_str(),
                                                ("*" + word).c_str())),
                  std::string::npos)
            << word << ": " << h.warnings;
    }
}

TEST(DirectiveTable, LettersWithoutDirectiveAreTransparentIndices) {
    for (const std::string line : {"*Transparent 5", "*q", "*Xyz"}) {
        WarnedHarness h;
        // For a line without a space find returns npos, and substr then takes the whole line.
        const std::string word = line.substr(0, line.find(' '));
        EXPECT_NE(h.interpret(line).find("there is no directive '" + word + "'"), std::string::npos) << h.warnings;
        // The key stays an index and does not become a color, even when no number follows the
        // word.
        EXPECT_FALSE(h.harness.params.key.byColor) << line;
    }
}

TEST(DirectiveTable, TextAfterADirectiveWithoutArgumentsIsNotRead) {
    // As the manual has them: *Halftone and *R alone take no arguments.
    const std::set<std::string> withoutArguments = {"Halftone", "R"};
    std::size_t seen = 0;
    for (const Directive& directive : directiveTable()) {
        const std::string word(directive.word);
        // This one flag sets both expectations: what the table says in takesArguments, and whether
        // the interpreter really reports the "7" as ignored.
        const bool takesNone = withoutArguments.count(word) == 1;
        seen += takesNone ? 1 : 0;
        EXPECT_EQ(directive.takesArguments, !takesNone) << word;
        const std::string line = "*" + word + " 7";
        WarnedHarness h;
        const std::string unread = formatMessage(MessageForm::English, msg::WarnTextIgnored, line.c_str(), "7");
        // Compares two truth values, so the warning must appear for *Halftone and *R and must be
        // absent for each other directive.
        EXPECT_EQ(h.interpret(line).find(unread) != std::string::npos, takesNone) << line << ": " << h.warnings;
    }
    // Fails if a word in the set no longer matches any entry of the table.
    EXPECT_EQ(seen, withoutArguments.size());
}

TEST(DirectiveTable, EachDirectiveDoesItsOwnWork) {
    struct Case {
        const char* line;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        bool (*holds)(const ImageParams&);
    };
    const Case cases[] = {
        {"*BPP 24", [](const ImageParams& p) { return p.bitsPerPixel == 24 && p.halftone; }},
        {"*Div 8", [](const ImageParams& p) { return p.geometry.divHeight == 8; }},
        {"*Halftone", [](const ImageParams& p) { return p.halftone && !p.rawIndex; }},
        {"*Offset 3,4", [](const ImageParams& p) { return p.geometry.offsetX == 3 && p.geometry.offsetY == 4; }},
        {"*R", [](const ImageParams& p) { return p.rawIndex && !p.halftone; }},
        {"*Zoom 3", [](const ImageParams& p) { return p.zoom == 3; }},
    };
    for (const Case& c : cases) {
        // A new harness for each line, because settings carry over: *Halftone and *R each expect
        // the other's flag to be off.
        StatementHarness h;
        h.run.messages.setVerbosity(0);
        EXPECT_TRUE(h.line(c.line));
        EXPECT_TRUE(c.holds(h.params)) << c.line;
        // An unknown word is read as a transparent index, so the index must still have its default
        // value after a real directive.
        EXPECT_EQ(h.params.key.index, ImageParams{}.key.index) << c.line << " was taken for a transparent index";
    }
}

}  // namespace
}  // namespace zem::test
