/*
 * Pins down the small text and path helpers with tables of inputs and expected results. Most tests
 * loop over such a table and stream the input or a label into the expectation, so that a failure
 * names its row. Much of it turns on one hazard: in Shift-JIS the second byte of a character can
 * have the value of a backslash or a letter, so the coding must be settled before a byte is taken
 * for a separator. The line reader tests share one helper that sends a string through a temporary
 * file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/command_line.hpp"
#include "platform/line_reader.hpp"
#include "platform/path.hpp"
#include "platform/sjis.hpp"
#include "platform/text_writer.hpp"
#include "platform/user_locale.hpp"

namespace zem {
namespace {

// The four parts put end to end give the path back: the drive keeps its colon, the directory its
// last separator and the extension its dot. A part that is not present is an empty string.
struct SplitCase {
    const char* path;
    const char* drive;
    const char* directory;
    const char* name;
    const char* extension;
};

TEST(SplitPath, WindowsConventions) {
    // The extension starts at the last dot after the last separator: "x.y.txt" gives "x.y" and
    // ".txt", while the dot in "dir.d\\file" belongs to the directory. A name that begins with its
    // one dot is all extension.
    const std::vector<SplitCase> cases = {
        {"a\\b\\Set.cfg", "", "a\\b\\", "Set", ".cfg"},
        {"C:Set.txt", "C:", "", "Set", ".txt"},
        {"c:\\work/x.y.txt", "c:", "\\work/", "x.y", ".txt"},
        {"noext", "", "", "noext", ""},
        {"dir.d\\file", "", "dir.d\\", "file", ""},
        {".hidden", "", "", "", ".hidden"},
        // The trail byte 0x5C of a double-byte character is not a separator.
        {"\x95\x5c.txt", "", "", "\x95\x5c", ".txt"},
        // A UTF-8 path has no Shift-JIS lead byte: "\xE5\x83\x8F/" is a character and a "/".
        {"\xE7\x94\xBB\xE5\x83\x8F/sprites.txt", "", "\xE7\x94\xBB\xE5\x83\x8F/", "sprites", ".txt"},
        {"\xE3\x82\xB9\xE3\x83\x88.txt", "", "", "\xE3\x82\xB9\xE3\x83\x88", ".txt"},
        {"c:\xE7\x94\xBB\xE5\x83\x8F\\a.b", "c:", "\xE7\x94\xBB\xE5\x83\x8F\\", "a", ".b"},
    };
    for (const SplitCase& c : cases) {
        const PathParts parts = splitPath(c.path);
        EXPECT_EQ(parts.drive, c.drive) << c.path;
        EXPECT_EQ(parts.directory, c.directory) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
        EXPECT_EQ(parts.extension, c.extension) << c.path;
    }
}

TEST(HostPath, BackslashBecomesSlashButNotInsideDoubleByteCharacters) {
    EXPECT_EQ(hostPath("work\\Chara.txt"), "work/Chara.txt");
    EXPECT_EQ(hostPath("\x95\x5c\\a"), "\x95\x5c/a");
    // Read as Shift-JIS, 0x8F would be a lead byte that takes the backslash as its trail, and the
    // separator would stay unconverted. Finding the text to be UTF-8 first prevents that.
    EXPECT_EQ(hostPath("\xE5\x83\x8F\\a"), "\xE5\x83\x8F/a");
}

TEST(HostTextCoding, ValidUtf8WithAMultiByteCharacterIsUtf8) {
    struct Row {
        const char* text;
        TextCoding coding;
    };
    // Plain ASCII and the empty string count as Shift-JIS; UTF-8 needs at least one valid
    // multi-byte character. One bad sequence settles it the other way for the whole text, even
    // after a good character, as in the last row.
    const Row rows[] = {
        {"", TextCoding::ShiftJis},
        {"plain/ascii.txt", TextCoding::ShiftJis},
        {"\xE7\x94\xBB\xE5\x83\x8F", TextCoding::Utf8},  // two 3-byte characters
        {"caf\xC3\xA9", TextCoding::Utf8},               // a 2-byte one
        {"\xF0\x9F\x98\x80", TextCoding::Utf8},          // a 4-byte one
        {"\x89\xE6\x91\x9C", TextCoding::ShiftJis},      // Shift-JIS text
        {"\x95\x5c.txt", TextCoding::ShiftJis},          // a 0x5C trail byte
        {"\xE7\x94", TextCoding::ShiftJis},              // cut short
        {"\xC0\xAF", TextCoding::ShiftJis},              // overlong "/"
        {"\xE0\x80\xAF", TextCoding::ShiftJis},          // overlong "/"
        {"\xED\xA0\x80", TextCoding::ShiftJis},          // a surrogate
        {"\xF4\x90\x80\x80", TextCoding::ShiftJis},      // above U+10FFFF
        {"\xE7\x94\xBB\x81", TextCoding::ShiftJis},      // a stray byte after
    };
    for (const Row& row : rows) {
        EXPECT_EQ(hostTextCoding(row.text), row.coding) << row.text;
        // The parts carry the coding found for the whole path. A part on its own may be plain
        // ASCII and would not show it.
        EXPECT_EQ(splitPath(row.text).coding, row.coding) << row.text;
    }
}

TEST(JoinFolder, ASeparatorUnlessTheFolderEndsWithOneAndADriveIsAFolderName) {
    struct JoinCase {
        const char* folder;
        const char* joined;
    };
    // "c:" gets a slash too, since "c:s.ZEM" would mean the current folder of that drive. A
    // separator that is already there stays as written, so "out\\" keeps its backslash.
    const std::vector<JoinCase> cases = {
        {"c:", "c:/s.ZEM"},
        {"c:/", "c:/s.ZEM"},
        {"out", "out/s.ZEM"},
        {"out/", "out/s.ZEM"},
        {"out\\", "out\\s.ZEM"},
        {"c:out", "c:out/s.ZEM"},
        // The trail byte 0x5C of a double-byte character is no separator.
        {"\x95\x5c", "\x95\x5c/s.ZEM"},
    };
    for (const JoinCase& c : cases) {
        EXPECT_EQ(joinFolder(c.folder, "s.ZEM"), c.joined) << c.folder;
    }
}

TEST(UpperAscii, OnlySingleByteLettersChange) {
    constexpr TextCoding kSjis = TextCoding::ShiftJis;
    EXPECT_EQ(upperAscii("abz AZ09_-", kSjis), "ABZ AZ09_-");
    // 0x83 0x61 is one character: its "a" trail byte stays.
    EXPECT_EQ(upperAscii("x\x83\x61y", kSjis), "X\x83\x61Y");
    // A lead byte at the very end stands alone.
    EXPECT_EQ(upperAscii("a\x83", kSjis), "A\x83");
    // In UTF-8 a letter after a character ending in 0x8F is a letter.
    EXPECT_EQ(upperAscii("\xE5\x83\x8Fx", TextCoding::Utf8), "\xE5\x83\x8FX");
}

TEST(TextWriter, NewlinesBecomeCrLf) {
    std::string out;
    // The writer appends to a string it does not own, so the string must outlive it. CR LF is what
    // it writes when no line ends have been set.
    TextWriter writer(&out);
    writer.write("a\nb\n\n");
    writer.print("%d|%3d|%+d\n", 5, 7, 2);
    EXPECT_EQ(out, "a\r\nb\r\n\r\n5|  7|+2\r\n");
}

std::vector<std::string> readPieces(const std::string& content) {
    std::FILE* f = std::tmpfile();
    std::fwrite(content.data(), 1, content.size(), f);
    // C requires a repositioning or a flush between writing to a stream and reading from it. The
    // temporary file is binary, so the CR bytes reach the reader unchanged on every host.
    std::rewind(f);
    LineReader reader(f);
    std::vector<std::string> pieces;
    std::string piece;
    while (reader.readPiece(piece)) {
        pieces.push_back(piece);
    }
    std::fclose(f);
    return pieces;
}

TEST(LineReader, CrLfIsReadAsLfAndLongLinesComeInPieces) {
    // CR is dropped just before LF; elsewhere it is ordinary text. A last line without a newline
    // is returned without one.
    EXPECT_EQ(readPieces("a\r\nb\n"), (std::vector<std::string>{"a\n", "b\n"}));
    EXPECT_EQ(readPieces("a\rb\r"), (std::vector<std::string>{"a\rb\r"}));
    EXPECT_EQ(readPieces("last"), (std::vector<std::string>{"last"}));
    const std::string longLine(300, 'x');
    EXPECT_EQ(readPieces(longLine + "\r\n"),
              (std::vector<std::string>{std::string(255, 'x'), std::string(45, 'x') + "\n"}));
    // 255 bytes fill a piece before the newline is reached, so it comes as a piece of its own. A
    // line ends at the piece that holds "\n" or at the end of the file, not with each piece.
    EXPECT_EQ(readPieces(std::string(255, 'y') + "\n"), (std::vector<std::string>{std::string(255, 'y'), "\n"}));
}

TEST(LineReader, ByteOrderMarkAtTheVeryStartIsSkipped) {
    struct BomCase {
        const char* what;
        std::string content;
        std::vector<std::string> pieces;
    };
    const std::string bom = "\xEF\xBB\xBF";
    // Bytes read to look for the mark must be given back when they turn out not to be one, even at
    // the end of the file. A file of the mark alone gives no piece, not an empty one.
    const std::vector<BomCase> cases = {
        {"mark, then a line", bom + "%32\r\n", {"%32\n"}},
        {"mark alone", bom, {}},
        {"mark, then a lone CR", bom + "\ra", {"\ra"}},
        {"two bytes of a mark stay", "\xEF\xBBx\n", {"\xEF\xBBx\n"}},
        {"one byte of a mark stays", "\xEF", {"\xEF"}},
        {"a mark on the second line stays", "a\n" + bom + "b", {"a\n", bom + "b"}},
        {"only the first mark goes", bom + bom + "c", {bom + "c"}},
        {"a Shift-JIS first line stays", "\x83\x65\x83\x58\n", {"\x83\x65\x83\x58\n"}},
    };
    for (const BomCase& c : cases) {
        EXPECT_EQ(readPieces(c.content), c.pieces) << c.what;
    }
    // The 255-byte pieces count from after the mark.
    EXPECT_EQ(readPieces(bom + std::string(256, 'z')), (std::vector<std::string>{std::string(255, 'z'), "z"}));
}

TEST(TextWriter, LfLineEndsWriteTextUnchanged) {
    std::string out;
    TextWriter writer(&out);
    writer.setLineEnds(LineEnds::Lf);
    writer.write("a\nb\r\n");
    writer.print("%d\n", 5);
    EXPECT_EQ(out, "a\nb\r\n5\n");
}

// Leading blanks are skipped and reading stops at the first character that is no digit. Text
// without digits gives 0 rather than an error, so "x" and "0" cannot be told apart.
TEST(ParseVerbosity, SignAndDigits) {
    EXPECT_EQ(parseVerbosity("3"), 3);
    EXPECT_EQ(parseVerbosity("  -2x"), -2);
    EXPECT_EQ(parseVerbosity("+"), 0);
    EXPECT_EQ(parseVerbosity("x"), 0);
    EXPECT_EQ(parseVerbosity("12abc"), 12);
}

// The Windows form's rule (the console's or the ANSI code page, the user interface
// language), checked here since it is host-neutral.
TEST(UserLocale, CodePageAndInterfaceLanguage) {
    struct Row {
        std::uint32_t codePage;
        std::uint16_t uiLanguage;
        UserLocale locale;
    };
    constexpr std::uint16_t kJapanJapanese = 0x0411;
    constexpr std::uint16_t kUnitedStatesEnglish = 0x0409;
    // Code page 932 decides by itself, whatever the language. 65001 needs a Japanese interface,
    // judged by the primary language in the low ten bits: 0x0411 and the neutral 0x0011 share the
    // value 0x11, so comparing with 0x0411 alone would fail a row.
    const Row rows[] = {
        {932, kJapanJapanese, UserLocale::JapaneseShiftJis}, {932, kUnitedStatesEnglish, UserLocale::JapaneseShiftJis},
        {65001, kJapanJapanese, UserLocale::JapaneseUtf8},   {65001, 0x0011, UserLocale::JapaneseUtf8},
        {65001, kUnitedStatesEnglish, UserLocale::Other},    {1252, kJapanJapanese, UserLocale::Other},
        {437, kUnitedStatesEnglish, UserLocale::Other},      {0, kJapanJapanese, UserLocale::Other},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(localeFromCodePage(row.codePage, row.uiLanguage), row.locale)
            << row.codePage << " " << row.uiLanguage;
    }
}

}  // namespace
}  // namespace zem
