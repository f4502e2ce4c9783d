/*
 * Holds the fixed texts that answer a request for help or for the version. The help is one
 * constant handed out as a view, while the version text is put together on each call from the
 * macros of the version header.
 */
#include "driver/help_text.hpp"

#include "zem_version.h"

namespace zem {

namespace {

// Adjacent literals join into one string, so each line needs its own "\n" and a blank line is a
// lone "\n". The text is written by hand and nothing ties it to the option parser: a new option,
// or a changed default such as verbosity 1 in CommandLine, has to be changed here as well. The
// same holds for the output names, the message forms and the exit statuses it promises.
constexpr std::string_view kHelp =
    "usage: zem [options] <settings file>\n"
    "       zem --help | -h\n"
    "       zem --version\n"
    "\n"
    "Converts the BMP and PNG sprite sheets and BFNT+ fonts that a settings file\n"
    "names into one pattern archive with a shared 256-color palette, plus a C\n"
    "header or Pascal unit of numbered constants. The settings language: man zem.\n"
    "\n"
    "Options (before the settings file, one per argument):\n"
    "  -v               verbosity 2: echo every settings line, a line per pattern\n"
    "  -v<n>            verbosity n: 0 errors, warnings and totals only;\n"
    "                   1 (the default) a progress line per image, label, color\n"
    "  -p               write the Pascal unit ZEM_<name>.pas, not the C header\n"
    "  -o <file>, -o<file>\n"
    "                   write the messages to <file>, not to standard output\n"
    "  --output-dir <dir>\n"
    "                   write the archive and the symbol file into <dir>\n"
    "                   (which must exist)\n"
    "  --depfile <file> after a completed run, write a make rule: both outputs\n"
    "                   depend on the settings file and every file the run read\n"
    "  --messages=FORM  how messages are written: sjis (Japanese in Shift-JIS,\n"
    "                   CR LF), utf8 (the same text in UTF-8, LF) or en\n"
    "                   (English, ASCII, LF). Without the option the variable\n"
    "                   ZEM_MESSAGES decides, else the locale (the first of\n"
    "                   LC_ALL, LC_MESSAGES, LANG that is set; on Windows the\n"
    "                   code page): Japanese in Shift-JIS gives sjis, other\n"
    "                   Japanese utf8, anything else en\n"
    "  -w, --no-warnings\n"
    "                   write no warnings; without it doubtful settings lines\n"
    "                   are reported on standard error as\n"
    "                   <settings file>:<line>: warning: <text>\n"
    "  -W, --warnings   warnings on (the default)\n"
    "  --strict         fail the run on any warning\n"
    "  --watch          run, then run again whenever the settings file or a\n"
    "                   file the run read changes, until Ctrl+C; a failed run\n"
    "                   keeps the last good outputs; one line per run\n"
    "  -h, --help       show this text and exit\n"
    "  --version        show the version and build and exit\n"
    "\n"
    "Outputs, for the settings file dir/name.txt:\n"
    "  dir/name.ZEM     the pattern archive (its format: man 5 zem)\n"
    "  dir/name.ZEH     the C header of pattern numbers, or with -p\n"
    "  dir/ZEM_name.pas the Pascal unit\n"
    "Images are looked up as written, then in the settings file's folder.\n"
    "After a failed run neither output is left.\n"
    "\n"
    "In the utf8 and en forms failures are lines of their own on standard error:\n"
    "  <settings file>:<line>: error: <file>: <text>: <reason>\n"
    "  zem: error: <file>: <text>: <reason>   (the command line, the outputs)\n"
    "\n"
    "Exit status:\n"
    "  0  the run completed; both outputs are complete\n"
    "  1  a usage error, a file that cannot be opened or written, a failed\n"
    "     image, or a warning under --strict\n"
    "  With --watch: the status of the last completed run.\n";

// The blank at the end separates the name from the version that follows it.
constexpr std::string_view kProgramName = "zem ";

}  // namespace

// The view points at a constant with static lifetime, so a caller may keep it without copying. The
// text already ends in a line feed.
std::string_view helpText() {
    return kHelp;
}

// Gives two lines, the program name with the version and then the build description, each ended by
// a line feed. The string is built anew and belongs to the caller.
std::string versionText() {
    // The name becomes a std::string first because the chain of + needs a string on its left: two
    // literals cannot be added. Both macros must therefore expand to something a std::string can
    // append, such as a string literal.
    return std::string(kProgramName) + ZEM_VERSION + "\n" + ZEM_BUILD_DESCRIPTION + "\n";
}

}  // namespace zem
