// The message catalogue: every message exists in all three forms, with the same
// arguments; English is ASCII; UTF-8 is the Shift-JIS text decoded, but for the
// messages whose Shift-JIS form keeps an older line.
#include "messages/message_catalogue.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace zem {
namespace {

using test::shiftJisToUtf8;

// The per-message tests loop over this list, not over the enum, so a form added to MessageForm
// goes unchecked there until it is entered here as well.
constexpr MessageForm kForms[] = {MessageForm::ShiftJis, MessageForm::Utf8, MessageForm::English};

// Labels for failure output, the same spellings parseMessageForm accepts. ShiftJis leaves the
// switch for the last return, so every path yields a name, and without a default label a compiler
// can warn about a form not handled.
const char* formName(MessageForm form) {
    switch (form) {
        case MessageForm::Utf8:
            return "utf8";
        case MessageForm::English:
            return "en";
        case MessageForm::ShiftJis:
            break;
    }
    return "sjis";
}

// The printf conversions of a text in order, "%%" left out.
std::vector<std::string> conversionsOf(std::string_view text) {
    // The class at the end includes '%' so that an escaped percent is consumed as one match: in
    // "%%d" the match is "%%" and the d stays plain text. Without it the second '%' would start a
    // false "%d". Static, so the expression is compiled once.
    static const std::regex conversion("%[-+ #0-9.]*l*[a-zA-Z%]");
    std::vector<std::string> found;
    // sregex_iterator walks std::string iterators and keeps them, so the string must be a named
    // one that outlives the loop.
    const std::string copy(text);
    for (auto it = std::sregex_iterator(copy.begin(), copy.end(), conversion); it != std::sregex_iterator(); ++it) {
        if (it->str() != "%%") {
            found.push_back(it->str());
        }
    }
    return found;
}

// Messages that split from an older one: in the sjis form they write the older line,
// byte for byte, as zem did before they existed.
struct OlderLine {
    MessageId message;
    MessageId older;
};
// An entry here loosens two tests and tightens a third: the argument count may fall short in the
// sjis form and the decoding comparison is skipped, but the sjis text must then equal the older
// one's.
constexpr OlderLine kOlderLines[] = {
    {msg::ImportNotRegular, msg::ImportCannotRead},
    {msg::ImageNotRegular, msg::ImageCannotOpen},
    {msg::UsageLine, msg::SpecifiedUsageLine},
    {msg::PngUnknownCritical, msg::PngUnsupported},
    {msg::PngBadPalette, msg::PngInvalid},
    {msg::PngNoEnd, msg::PngTruncated},
    {msg::TrueColorNotConverted, msg::UnsupportedColors},
};

// Looks at the newer message of each pair only; the older ones stay under the full checks.
bool keepsOlderLine(MessageId id) {
    for (const OlderLine& line : kOlderLines) {
        if (line.message == id) {
            return true;
        }
    }
    return false;
}

// Stricter than ASCII: control characters other than the newline fail too, tabs and carriage
// returns among them. The cast makes a byte such as 0x82 compare as 130 whether char is signed or
// not.
bool isAscii(std::string_view text) {
    for (const char ch : text) {
        if (static_cast<unsigned char>(ch) >= 0x80 || (ch < ' ' && ch != '\n')) {
            return false;
        }
    }
    return true;
}

TEST(MessageCatalogue, EveryMessageExistsInEveryFormWithTheSameArguments) {
    for (std::size_t n = 0; n < kMessageCount; ++n) {
        const auto id = static_cast<MessageId>(n);
        // English is the reference the other forms are measured against.
        const std::vector<std::string> conversions = conversionsOf(messageText(id, MessageForm::English));
        for (const MessageForm form : kForms) {
            ASSERT_NE(kShiftJisTexts[n], nullptr) << "message " << n;
            ASSERT_NE(kUtf8Texts[n], nullptr) << "message " << n;
            ASSERT_NE(kEnglishTexts[n], nullptr) << "message " << n;
            const std::string_view text = messageText(id, form);
            EXPECT_FALSE(text.empty()) << "message " << n << " in " << formName(form);
            // Texts hold bare newlines; the carriage return of the sjis form belongs to the line
            // ends chosen by lineEndsFor.
            EXPECT_EQ(text.find('\r'), std::string_view::npos) << "message " << n << " in " << formName(form);
            std::vector<std::string> found = conversionsOf(text);
            if (form == MessageForm::ShiftJis && keepsOlderLine(id)) {
                // An older line takes the leading arguments, or none.
                ASSERT_LE(found.size(), conversions.size()) << "message " << n;
                // Fills in the conversions the older line leaves out: with one found of two
                // expected, the second is appended; with none found, both are. Those it does have
                // must still match in place. The assertion above keeps the start iterator within
                // the vector.
                found.insert(found.end(), conversions.begin() + static_cast<std::ptrdiff_t>(found.size()),
                             conversions.end());
            }
            // Compared as whole strings and in order, so "%d" against "%ld", or two arguments
            // swapped, fails: all forms are given the same argument list.
            EXPECT_EQ(found, conversions) << "message " << n << " in " << formName(form);
        }
        EXPECT_TRUE(isAscii(messageText(id, MessageForm::English))) << messageText(id, MessageForm::English);
    }
}

TEST(MessageCatalogue, Utf8IsTheShiftJisTextDecoded) {
    // Plain "a" decodes wherever the converter exists, so an empty result here means there is
    // none, not that a text is bad.
    if (!shiftJisToUtf8("a")) {
        GTEST_SKIP() << "the C library has no CP932 converter";
    }
    for (std::size_t n = 0; n < kMessageCount; ++n) {
        const auto id = static_cast<MessageId>(n);
        if (keepsOlderLine(id)) {
            continue;
        }
        const std::optional<std::string> decoded = shiftJisToUtf8(messageText(id, MessageForm::ShiftJis));
        // Has to stop the test, as the next line dereferences the result.
        ASSERT_TRUE(decoded.has_value()) << "message " << n << " is not valid Shift-JIS";
        EXPECT_EQ(*decoded, messageText(id, MessageForm::Utf8)) << "message " << n;
    }
}

TEST(MessageCatalogue, MessagesSplitFromAnOlderOneKeepItsLineInShiftJisOnly) {
    for (const OlderLine& line : kOlderLines) {
        const auto n = static_cast<std::size_t>(line.message);
        // Compares the bytes, not the pointers, so the two entries may be separate literals.
        EXPECT_STREQ(kShiftJisTexts[n], kShiftJisTexts[static_cast<std::size_t>(line.older)]) << "message " << n;
        // The kind decides how a line is framed, so equal texts of different kinds could still
        // print differently.
        EXPECT_EQ(messageKind(line.message), messageKind(line.older)) << "message " << n;
        for (const MessageForm form : {MessageForm::Utf8, MessageForm::English}) {
            EXPECT_NE(messageText(line.message, form), messageText(line.older, form)) << "message " << n;
        }
    }
    // The sjis text has no place for the path, and the extra argument is ignored. UTF-8 shows the
    // path inside the frame, and English puts the file name in front instead of a frame.
    EXPECT_EQ(failureLine(MessageForm::ShiftJis, msg::ImageNotRegular, "a.bmp", "sub/a.bmp"),
              "  could not open  Abort.\n");
    EXPECT_EQ(failureLine(MessageForm::Utf8, msg::ImageNotRegular, "a.bmp", "sub/a.bmp"),
              "  'sub/a.bmp' is not a regular file.  Abort.\n");
    EXPECT_EQ(failureLine(MessageForm::English, msg::ImageNotRegular, "a.bmp", "sub/a.bmp"),
              "a.bmp: 'sub/a.bmp' is not a regular file\n");
}

TEST(MessageCatalogue, KindsFitTheirTexts) {
    for (std::size_t n = 0; n < kMessageCount; ++n) {
        const auto id = static_cast<MessageId>(n);
        for (const MessageForm form : kForms) {
            const std::string_view text = messageText(id, form);
            switch (messageKind(id)) {
                case MessageKind::Failure:
                case MessageKind::Warning:
                    // The line end comes from the frame or the warning line.
                    EXPECT_EQ(text.find('\n'), std::string_view::npos) << "message " << n;
                    break;
                case MessageKind::PlainFailure:
                    EXPECT_EQ(text.back(), '\n') << "message " << n;
                    break;
                // Neither rule holds for these: a newline may stand anywhere or be absent.
                case MessageKind::Text:
                    break;
            }
        }
    }
}

TEST(MessageCatalogue, FormNames) {
    EXPECT_EQ(parseMessageForm("sjis"), MessageForm::ShiftJis);
    EXPECT_EQ(parseMessageForm("utf8"), MessageForm::Utf8);
    EXPECT_EQ(parseMessageForm("en"), MessageForm::English);
    // Names match exactly: no case folding, no trimming, and an empty name selects no default.
    for (const char* wrong : {"", "SJIS", "utf-8", "english", "en "}) {
        EXPECT_FALSE(parseMessageForm(wrong).has_value()) << wrong;
    }
    EXPECT_EQ(lineEndsFor(MessageForm::ShiftJis), LineEnds::CrLf);
    EXPECT_EQ(lineEndsFor(MessageForm::Utf8), LineEnds::Lf);
    EXPECT_EQ(lineEndsFor(MessageForm::English), LineEnds::Lf);
}

TEST(MessageCatalogue, FailureLinesAreFramedOrNameTheirFile) {
    EXPECT_EQ(failureLine(MessageForm::ShiftJis, msg::OutOfMemory, "a.bmp"), "  Out of memory.  Abort.\n");
    // The literal is split before "BMP" because a hex escape takes in every hex digit that
    // follows, and B is one.
    EXPECT_EQ(failureLine(MessageForm::Utf8, msg::BmpCompressed, "a.bmp"),
              "  \xE5\x9C\xA7\xE7\xB8\xAE\xE3\x81\x95\xE3\x82\x8C\xE3\x81\x9F"
              "BMP\xE3\x81\xAF\xE5\x87\xA6\xE7\x90\x86\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93"
              "\xE3\x80\x82  Abort.\n");
    EXPECT_EQ(failureLine(MessageForm::English, msg::BmpInvalid, "broken.bmp"),
              "broken.bmp: not a BMP file: its headers are not valid\n");
    // This message gets no "Abort." frame, and its text brings its own newline. The split before
    // "8bit" keeps the 8 out of the escape \xBE.
    EXPECT_EQ(failureLine(MessageForm::ShiftJis, msg::BfntOnly8Bit, "f.fnt"),
              "\x82\xA0\x82\xA4! bfnt\x82\xCD\x82\xDC\x82\xBE"
              "8bit\x82\xB5\x82\xA9\x81\x42\n");
    EXPECT_EQ(failureLine(MessageForm::English, msg::BfntOnly8Bit, "f.fnt"),
              "f.fnt: BFNT+ fonts convert only at 8 bits per pixel (*BPP 8)\n");
}

TEST(MessageCatalogue, FormattingFillsTheArguments) {
    EXPECT_EQ(formatMessage(MessageForm::English, msg::Totals, 3, 20, 100L),
              "\nTotal 3 patterns\n      20 colors\n      100 bytes of pattern records\n");
    EXPECT_EQ(formatMessage(MessageForm::ShiftJis, msg::Totals, 3, 20, 100L),
              "\nTotal 3 patterns\n      20 colors\n      100 bytes on memory\n");
    EXPECT_EQ(formatMessage(MessageForm::English, msg::DivCorrected, 20), "<Div corrected 20>");
    // The first argument after the message is the file to name, the rest fill the text; only the
    // English line shows "set.txt".
    EXPECT_EQ(failureLine(MessageForm::English, msg::ImageIsRunFile, "set.txt", "set.ZEM", "archive"),
              "set.txt: 'set.ZEM' is this run's archive, not an image\n");
    EXPECT_EQ(failureLine(MessageForm::ShiftJis, msg::ImageIsRunFile, "set.txt", "set.ZEM", "archive"),
              "  'set.ZEM' is this run's archive, not an image.  Abort.\n");
}

}  // namespace
}  // namespace zem
