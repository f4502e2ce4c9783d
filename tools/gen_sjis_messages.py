#!/usr/bin/env python3
"""Writes zem's message catalogue from the texts below (run from the project root after
changing one; the generated files are committed, so building never needs this script or
the host's locale data; `--outputs` prints their paths and writes nothing):

- src/messages/message_id.hpp: the enum of every message and, in namespace `msg`, one
  typed constant per message, `Message<A...>`, whose A are the C types of the printf
  conversions of its text ("%s" const char*, "%d" int, "%u" and "%X" unsigned, "%ld"
  long, "%lu" unsigned long, "%c" int), so a call with a wrong argument count or type
  does not compile;
- src/messages/message_tables.cpp: one table per form, indexed by that enum: the
  Shift-JIS bytes (code page 932, as zem has always written them), the same text as
  UTF-8 (a message's own text where the Shift-JIS form keeps an older line), and the
  English text (ASCII);
- src/messages/sjis_messages.hpp: the Japanese texts of the symbol file, which never
  change with the message form.

Each message is one entry of CATALOGUE: its name, the Japanese (or original) text, and
the English text. Both take the same printf arguments in the same order (the script
stops, writing nothing, when their conversions do not take the same types). A fifth element,
where there is one, names an older message whose Shift-JIS text this one writes in the
`sjis` form, so that form keeps the line zem wrote before the message existed; that
text takes the leading printf arguments of the message (or none), the rest are unused. A message is
one of three kinds: "text" is written as it is; "failure" is a reader's failure line,
written framed ("  <text>  Abort.") in Japanese and as "<file>: <text>" in English;
"plain failure" carries its own line end and is written as it is in Japanese and as
"<file>: <text>" in English."""
import re
import sys

# The files this script writes (`--outputs` prints them, for the check that they are current).
IDS_FILE = "src/messages/message_id.hpp"
TABLES_FILE = "src/messages/message_tables.cpp"
SYMBOL_TEXTS_FILE = "src/messages/sjis_messages.hpp"
OUTPUTS = (IDS_FILE, TABLES_FILE, SYMBOL_TEXTS_FILE)

TEXT, FAILURE, PLAIN_FAILURE, WARNING = "text", "failure", "plain failure", "warning"

CATALOGUE = [
    # The run: command line, outputs, totals.
    ("SpecifiedUsageLine", TEXT, "usage: zem [-v] [-o <error file>] <filename>\n",
     "usage: zem [-v] [-o <error file>] <filename>\n"),
    ("UsageLine", TEXT,
     "usage: zem [-v[n]] [-p] [-o <error file>] [--output-dir <dir>] [--depfile <file>]\n"
     "           [--messages=FORM] [-w] [-W] [--strict] <settings file>\n"
     "       zem --help | --version\n",
     "usage: zem [-v[n]] [-p] [-o <error file>] [--output-dir <dir>] [--depfile <file>]\n"
     "           [--messages=FORM] [-w] [-W] [--strict] <settings file>\n"
     "       zem --help | --version\n", "SpecifiedUsageLine"),
    ("UnknownMessageForm", TEXT, "unknown message form '%s': use sjis, utf8 or en\n",
     "unknown message form '%s': use sjis, utf8 or en\n"),
    ("UnknownOption", TEXT, "'%s'というオプションはありません。\n", "unknown option '%s'\n"),
    ("OptionValueMissing", TEXT, "オプション'%s'に値がありません。\n", "the option '%s' needs a value\n"),
    ("OptionAfterSettings", TEXT, "'%s': オプションは設定ファイル'%s'より前に書いてください。\n",
     "'%s': options go before the settings file '%s'\n"),
    ("NoSettingsFile", TEXT, "設定ファイルが指定されていません。\n", "no settings file is given\n"),
    ("SettingsCannotOpen", TEXT, "file '%s' could not open\n", "%s: cannot open the settings file\n"),
    ("ArchiveCannotOpen", TEXT, "target file '%s' could not open\n", "%s: cannot create the archive\n"),
    ("SymbolFileCannotOpen", TEXT, "headerfile '%s' could not open\n", "%s: cannot create the symbol file\n"),
    ("OutputWriteFailed", TEXT, "Error: '%s' could not be written.\n", "%s: cannot write the file\n"),
    ("OutputFolderMissing", TEXT, "Error: output folder '%s' does not exist.\n",
     "%s: the output folder does not exist\n"),
    ("OutputFolderNotFolder", TEXT, "Error: output folder '%s' is not a folder.\n",
     "%s: the output folder is not a folder\n"),
    ("SettingsReadFailed", TEXT, "Error: '%s' could not be read.\n", "%s: cannot read the settings file\n"),
    ("StandardOutputLost", TEXT, "Error: standard output could not be written.\n",
     "standard output could not be written\n"),
    ("ErrorFileIsImage", TEXT, "Error: the error file '%s' is one of the images; it was not written.\n",
     "%s: the error file is one of the images; it was not written\n"),
    # The roles are named in English in every form: "settings file", "error file", ...
    ("RoleConflict", TEXT, "Error: '%s' is both the %s and the %s.\n", "%s: it is both the %s and the %s\n"),
    ("Totals", TEXT, "\nTotal %d patterns\n      %d colors\n      %ld bytes on memory\n",
     "\nTotal %d patterns\n      %d colors\n      %ld bytes of pattern records\n"),
    ("TooManyColors", TEXT,
     "Warning: Too many colors!\n★色が多すぎるので近い色に割り当てました。"
     "ハーフトーンにする場合は設定ファイルの先頭に *Halftoneを追加して、やりなおしてください。\n",
     "too many colors: the colors beyond 256 were given the nearest ones; "
     "for a halftone image put *Halftone at the top of the settings file and run again\n"),
    ("StrictFailed", TEXT, "エラー: --strict のため、警告%d件で失敗とします。\n",
     "--strict: %d warning(s), so the run fails\n"),
    # The path and the character, shown as 'c' or as 0xNN.
    ("DependencyPathRefused", TEXT,
     "Error: the dependency file cannot name '%s': make or Ninja would misread its %s.\n",
     "%s: the dependency file cannot name this path: make or Ninja would misread its %s\n"),

    # zem --watch: one line per run (the time as HH:MM:SS, the patterns, the run's milliseconds).
    ("WatchRunCompleted", TEXT, "%s 変換しました: %dパターン, %ld ms\n", "%s completed: %d patterns, %ld ms\n"),
    ("WatchRunFailed", TEXT, "%s 失敗しました: %dパターン, %ld ms (前回の出力はそのまま残します)\n",
     "%s failed: %d patterns, %ld ms (the last good outputs are kept)\n"),
    ("WatchFailed", TEXT, "エラー: ファイルの変更を監視できません: %s\n", "error: cannot watch the files for changes: %s\n"),

    # Progress lines.
    ("ProgressConstant", TEXT, "\nZEM_%s #%d", "\nZEM_%s #%d"),
    ("ProgressNoSymbol", TEXT, "\n#%d", "\n#%d"),
    ("ProgressColor", TEXT, "\nZEM_%s %d RGB(%3d,%3d,%3d)", "\nZEM_%s %d RGB(%3d,%3d,%3d)"),
    ("ProgressLastPattern", TEXT, "..#%d", "..#%d"),
    ("ProgressCellSize", TEXT, "(%ux%u) ", "(%ux%u) "),
    ("ProgressTag", TEXT, "\nZEM_%s #%d (%dパターン)", "\nZEM_%s #%d (%d patterns)"),
    ("ColorSummary", TEXT, "bmp色数=%d, 新規=%+d, total=%d", "bmp colors=%d, new=%+d, total=%d"),
    ("CellDetail", TEXT,
     "width(%u,%u) height(%u/%u,%u) linebytes(%u) patsize(%lu), tcolor(%08Xh) offset(%+d,%+d)\n",
     "width(%u,%u) height(%u/%u,%u) linebytes(%u) patsize(%lu), tcolor(%08Xh) offset(%+d,%+d)\n"),

    # Statements, palette and registry.
    ("AssignWithoutColor", TEXT, "Warning: *Assign文に[r,g,b]指定がありません。無視します。\n",
     "*Assign without a color [r,g,b] is ignored\n"),
    ("HalftoneInstallFailed", TEXT,
     "Warning: ハーフトーンパレットが正しく設定できませんでした。"
     "*Halftone文を先頭行に移動して、やりなおすべきです。\n",
     "the halftone palette could not be installed whole: "
     "move *Halftone to the first line and run again\n"),
    ("RegistryOverflow", TEXT, "Warning: 色数が多すぎるので一部おかしな色になります。\n",
     "too many colors: some are shown in a wrong color\n"),
    ("ImportCannotRead", TEXT, "Error: '%s'というファイルが読めません。\n",
     "%s: cannot read the palette archive\n"),
    ("ImportNotArchive", TEXT, "Error: '%s'はZEMファイルではないのでパレット登録できません。\n",
     "%s: not a ZEM archive, so its palette is not taken over\n"),
    ("ImportIncomplete", TEXT,
     "Warning: パレットが正しく登録できませんでした。*Palette文はパターンが現れるよりも前に記述してください。。\n",
     "the palette was not taken over whole: write *Palette before the first image\n"),
    ("ImportNotRegular", TEXT, "Error: '%s' is not a regular file.\n",
     "%s: the palette archive is not a regular file\n", "ImportCannotRead"),

    # Readers.
    ("ImageCannotOpen", FAILURE, "could not open", "cannot open the file"),
    ("ImageIsRunFile", FAILURE, "'%s' is this run's %s, not an image.", "'%s' is this run's %s, not an image"),
    ("PaletteIsRunFile", FAILURE, "'%s' is this run's %s, not a palette archive.",
     "'%s' is this run's %s, not a palette archive"),
    ("OutOfMemory", FAILURE, "Out of memory.", "out of memory"),
    ("UnexpectedEnd", FAILURE, "Unexpect end of file.", "unexpected end of file"),
    ("BmpInvalid", FAILURE, "BMPファイルが正しくありません。", "not a BMP file: its headers are not valid"),
    ("UnsupportedColors", FAILURE,
     "BMPの色数が対象外です。対象は 2,16,256色(ハーフトーン時は1600万色も)に限られます。",
     "unsupported number of colors: 2, 16 or 256 colors (true color only when colors are converted)"),
    ("TrueColorNotConverted", FAILURE,
     "フルカラーの画像です。この行より前に *Halftone か *BPP 16、*BPP 32 を書いてください。",
     "a true-color image: put *Halftone, *BPP 16 or *BPP 32 on a line before it to convert its colors",
     "UnsupportedColors"),
    ("BmpCompressed", FAILURE, "圧縮されたBMPは処理できません。", "compressed BMP files are not supported"),
    ("PngNotPng", FAILURE, "PNGファイルではありません。", "not a PNG file"),
    ("PngBadCrc", FAILURE, "PNGファイルのCRCが一致しません。", "damaged PNG file: a chunk checksum does not match"),
    ("PngTruncated", FAILURE, "PNGファイルが途中で切れています。", "the PNG file ends early"),
    ("PngChunkOrder", FAILURE, "PNGファイルのチャンクの並びが正しくありません。",
     "damaged PNG file: its chunks are out of order"),
    ("PngUnsupported", FAILURE, "PNGの色の種類またはビット数が対象外です。",
     "unsupported PNG color type or bit depth"),
    ("PngTooLarge", FAILURE, "PNGの画像またはチャンクが大きすぎます。",
     "the PNG image or one of its chunks is over the limits"),
    ("AseNotAseprite", FAILURE, "Asepriteファイルではありません。", "not an Aseprite file"),
    ("AseBadHeader", FAILURE, "Asepriteファイルのヘッダーが正しくありません。",
     "damaged Aseprite file: its header gives no frames or a zero width or height"),
    ("AseTruncated", FAILURE, "Asepriteファイルが途中で切れています。", "the Aseprite file ends early"),
    ("AseBadChunkSize", FAILURE, "Asepriteファイルのフレームまたはチャンクの大きさが正しくありません。",
     "damaged Aseprite file: a frame or chunk size does not fit what holds it"),
    ("AseBadChunk", FAILURE, "Asepriteファイルのチャンクの内容が正しくありません。",
     "damaged Aseprite file: a chunk's fields do not fit its size or are not valid"),
    ("AseUnsupportedDepth", FAILURE, "Asepriteの色深度が対象外です。対象はRGBA、グレースケール、インデックスに限られます。",
     "unsupported Aseprite color depth: only RGBA, grayscale and indexed sprites are read"),
    ("AseBadCompressed", FAILURE, "Asepriteファイルの圧縮データが壊れています。",
     "damaged Aseprite file: compressed pixels do not inflate to their size"),
    ("AseTooLarge", FAILURE, "Asepriteのスプライトが大きすぎます。",
     "the Aseprite sprite is over the limits: its frames stacked make more than 2147483647 rows"),
    ("PngInvalid", FAILURE, "PNGファイルが正しくありません。", "damaged PNG file: its image data cannot be read"),
    ("PngUnknownCritical", FAILURE, "PNGファイルに未知の必須チャンクがあります。",
     "the PNG file has a critical chunk that is not part of the PNG standard", "PngUnsupported"),
    ("PngBadPalette", FAILURE, "PNGファイルのパレット(PLTE)が正しくありません。",
     "damaged PNG file: its palette (PLTE) does not fit the image", "PngInvalid"),
    ("PngNoEnd", FAILURE, "PNGファイルがIENDチャンクの前で切れています。",
     "the PNG file ends after its image but before its IEND chunk", "PngTruncated"),
    ("BfntOnly8Bit", PLAIN_FAILURE, "あう! bfntはまだ8bitしか。\n",
     "BFNT+ fonts convert only at 8 bits per pixel (*BPP 8)\n"),
    ("BfntInvalid", FAILURE, "BFNT+ファイルが正しくありません。", "not a BFNT+ font: its header is not valid"),
    ("BfntEndOfFile", TEXT, "? bfnteof\n", "? the font ends before its last character\n"),
    ("BfntColorCount", TEXT, "? color %d\n", "? the font has %d colors\n"),
    ("BfntStartX", TEXT, "? startx\n", "? a font row starts outside the character\n"),
    ("BfntReadFailed", TEXT, "? fread(%d:%d)\n", "? cannot read character %d, row %d of the font\n"),
    ("ContentIsNoImage", FAILURE, "'%s'はBMP、PNG、Aseprite、BFNT+のどのファイルでもありません。",
     "'%s' is not a BMP, PNG, Aseprite or BFNT+ file"),
    ("ContentIsBmp", FAILURE, "'%s'はBMPファイルです。BMPとして読むには名前の最後を.bmpにしてください。",
     "'%s' is a BMP file: end its name in .bmp to read it as one"),
    ("ContentIsPng", FAILURE, "'%s'はPNGファイルです。PNGとして読むには名前の最後を.pngにしてください。",
     "'%s' is a PNG file: end its name in .png to read it as one"),
    ("ContentIsAseprite", FAILURE, "'%s'はAsepriteファイルです。Asepriteとして読むには名前の最後を.asepriteか.aseにしてください。",
     "'%s' is an Aseprite file: end its name in .aseprite or .ase to read it as one"),
    ("ContentIsBfnt", FAILURE, "'%s'はBFNT+フォントです。名前が.bmp、.png、.aseprite、.aseで終わると画像として読まれます。",
     "'%s' is a BFNT+ font: a name that ends in .bmp, .png, .aseprite or .ase is read as a picture"),
    ("ImageNotRegular", FAILURE, "'%s' is not a regular file.", "'%s' is not a regular file", "ImageCannotOpen"),

    # The pattern cutter.
    ("TooManyPatterns", FAILURE, "Too many patterns for the archive format.",
     "too many patterns for the archive format (at most 65535)"),
    ("PatternTooLarge", FAILURE, "Pattern too large for the archive format.",
     "pattern too large for the archive format (at most 65535 pixels a side)"),
    ("PatternDataTooLarge", FAILURE, "Pattern data too large for the archive format.",
     "pattern rows too long for the archive format (at most 65535 bytes)"),
    ("UnsupportedDepth", FAILURE, "Unsupported pixel depth for the archive format.",
     "unsupported pixel depth for the archive format"),
    ("EmptyCellNote", TEXT, "<Cell size 0> ", "<Cell size 0> "),
    ("DivCorrected", TEXT, "<Div補正 %d>", "<Div corrected %d>"),
    ("DivRemainder", TEXT, "<Div余り %d> ", "<Div remainder %d> "),

    # Warnings of -W: each is written after "<settings file>:<line>: warning: ".
    ("WarningLead", TEXT, "%s:%d: warning: ", "%s:%d: warning: "),
    ("ErrorLead", TEXT, "%s:%d: error: ", "%s:%d: error: "),
    ("RunWarningLead", TEXT, "zem: warning: ", "zem: warning: "),
    ("RunErrorLead", TEXT, "zem: error: ", "zem: error: "),
    ("WarnWordTakenFor", WARNING, "'%s'を%sとして読みました。", "'%s' is taken for %s"),
    ("WarnUnknownDirective", WARNING, "'%s'という命令はありません。透明色番号%dとして読みました。",
     "there is no directive '%s': it is read as the transparent index %d"),
    ("WarnDirectiveIgnored", WARNING, "'%s'は何もしないので無視されます。", "'%s' does nothing and is ignored"),
    ("WarnNumberMissing", WARNING, "'%s'に数値がありません。", "'%s': a number is missing"),
    ("WarnTextIgnored", WARNING, "'%s'の'%s'は読まれずに無視されます。", "'%s': '%s' is not read and is ignored"),
    ("WarnNumberWraps", WARNING, "'%s'の%sは32ビットに収まらず、桁あふれします。",
     "'%s': %s does not fit 32 bits and wraps around"),
    ("WarnOffsetCut", WARNING, "'%s'のオフセット%dは-32768から32767の範囲を超え、16ビットに切り詰められます。",
     "'%s': the offset %d is outside -32768 to 32767 and is cut to 16 bits"),
    ("WarnSizeCut", WARNING, "'%s'の%uは65535を超え、アーカイブに収まりません。",
     "'%s': %u is above 65535, more than the archive can hold"),
    ("WarnColorCut", WARNING, "'%s'の色の値%uは255を超え、8ビットに切り詰められます。",
     "'%s': the color value %u is above 255 and is cut to 8 bits"),
    ("WarnIndexOutOfRange", WARNING, "'%s'のパレット番号%uは255を超えるので、空いている最小の番号を使います。",
     "'%s': the palette index %u is above 255, so the lowest free index is taken"),
    ("WarnColorIncomplete", WARNING, "'%s'の色には3つの数値[r,g,b]が必要です。",
     "'%s': the color needs three numbers, [r,g,b] or (r g b)"),
    ("WarnResetBeforeUse", WARNING, "'%s'の値は、画像に使われる前に%d行目の%%行で0に戻されます。",
     "'%s' is set back to 0 by the %% line on line %d before an image used it"),
    ("WarnCellLargerThanImage", WARNING, "'%s'のセル(%ux%u)が画像(%ux%u)より大きいので、パターンができません。",
     "'%s': the cell (%ux%u) is larger than the image (%ux%u), so it gives no pattern"),
    ("WarnNoPattern", WARNING, "'%s'からパターンが1つもできませんでした。", "'%s' gives no pattern at all"),
    ("WarnOnlyCrLineEnds", WARNING, "設定ファイルの改行がCRだけなので、全体が1行として読まれます。",
     "the settings file has only CR line ends, so it is read as one line"),
    ("WarnTransparencyIgnored", WARNING,
     "'%s'には透明なピクセルがありますが、透明色が指定されていないので不透明になります。",
     "'%s' has transparent pixels, but no transparent color is set, so they come out opaque "
     "(set one with *[r,g,b] before it)"),
    ("WarnConstantTwice", WARNING, "ZEM_%sは%d行目でも定義されているので、シンボルファイルに二度定義されます。",
     "ZEM_%s is defined on line %d too, so the symbol file defines it twice"),
    ("WarnConstantTwiceOnLine", WARNING, "ZEM_%sはこの行で二度定義されます。",
     "ZEM_%s is defined twice by this line"),
    ("WarnConstantIsOwn", WARNING, "ZEM_%sはシンボルファイル自身の定数と同じ名前です。",
     "ZEM_%s has the name of one of the symbol file's own constants"),
    ("WarnNameChanged", WARNING, "'%s'の定数はZEM_%sと書かれます。定数名には英数字と'_'しか使えません。",
     "'%s' is written as ZEM_%s: a constant name holds only letters, digits and '_'"),
    ("WarnImageShadowed", WARNING, "'%s'はカレントフォルダから読みました。設定ファイルのフォルダの'%s'は別のファイルです。",
     "'%s' is read from the current folder, while '%s' next to the settings file is a different file"),
    ("WarnGridNotFrames", WARNING, "'%s'のセルがフレーム(高さ%u)の区切りに合わないので、タグの定数は上端がタグのフレームにあるセルを数えます。",
     "'%s': the cells do not follow the frames (%u rows each), so the tag constants count the cells whose top row lies in each tag's frames"),
    ("WarnPaletteChangesUsedEntry", WARNING, "'%s'のフレーム%uが使用中のパレット番号%uを変えます。最初のフレームのパレットを使います。",
     "'%s': frame %u changes the palette entry %u, which the frames use; the first frame's palette is taken"),
]

# Texts of the symbol file, which are Shift-JIS whatever the message form.
SYMBOL_FILE_TEXTS = [
    ("kDoNotEdit", "このファイルは直接書き換えないでください!"),
]

KIND_NAMES = {TEXT: "Text", FAILURE: "Failure", PLAIN_FAILURE: "PlainFailure", WARNING: "Warning"}


def literal(data):
    """A C string literal body for the bytes `data`."""
    out = ""
    for ch in data:
        if ch >= 0x80:
            out += "\\x%02x" % ch
        elif ch == 10:
            out += "\\n"
        elif ch in (34, 92):
            out += "\\" + chr(ch)
        else:
            out += chr(ch)
    # a hex escape would swallow a following hex digit: end the piece there
    return re.sub(r'(\\x[0-9a-f]{2})(?=[0-9A-Fa-f])', r'\1" "', out)


CONVERSION = re.compile(r"%[-+ #0-9.]*l*[a-zA-Z]")

# The C type each printf conversion takes, by its length modifier and letter.
ARGUMENT_TYPES = {
    "d": "int", "i": "int", "c": "int",
    "u": "unsigned", "x": "unsigned", "X": "unsigned",
    "ld": "long", "li": "long",
    "lu": "unsigned long", "lx": "unsigned long", "lX": "unsigned long",
    "s": "const char*",
}


class CatalogueError(Exception):
    pass


def conversions(text):
    """The printf conversions of `text` in order, "%%" left out."""
    return CONVERSION.findall(text.replace("%%", ""))


def argument_types(name, text):
    """The C types of the printf arguments `text` takes, in order."""
    types = []
    for conversion in conversions(text):
        key = re.sub(r"^%[-+ #0-9.]*", "", conversion)
        if key not in ARGUMENT_TYPES:
            raise CatalogueError("%s: the conversion %s takes no argument type zem knows" % (name, conversion))
        types.append(ARGUMENT_TYPES[key])
    return types


def shift_jis_text(entry):
    """The text of `entry` in the sjis form: its own, or the older message's it names."""
    if len(entry) > 4:
        return next(other[2] for other in CATALOGUE if other[0] == entry[4])
    return entry[2]


def check_entry(entry, earlier_names):
    name, _kind, japanese, english = entry[:4]
    try:
        english.encode("ascii")
    except UnicodeEncodeError:
        raise CatalogueError("%s: the English text is not ASCII" % name)
    try:
        japanese.encode("cp932")
    except UnicodeEncodeError:
        raise CatalogueError("%s: the Japanese text has a character Shift-JIS lacks" % name)
    own = argument_types(name, japanese)
    if argument_types(name, english) != own:
        raise CatalogueError("%s: the Japanese text takes (%s), the English text (%s)"
                             % (name, ", ".join(own), ", ".join(argument_types(name, english))))
    if len(entry) > 4:
        if entry[4] not in earlier_names:
            raise CatalogueError("%s: the older message %s must come first" % (name, entry[4]))
        older = argument_types(entry[4], shift_jis_text(entry))
        if own[:len(older)] != older:
            raise CatalogueError("%s: the older line of %s takes (%s), not the leading arguments of (%s)"
                                 % (name, entry[4], ", ".join(older), ", ".join(own)))


def check_catalogue():
    names = [entry[0] for entry in CATALOGUE]
    for index, entry in enumerate(CATALOGUE):
        if entry[0] in names[:index]:
            raise CatalogueError("%s: the name is used twice" % entry[0])
        check_entry(entry, names[:index])


def write_ids():
    lines = ["// Every message zem writes, by name, and the printf arguments its text takes.",
             "// Generated by tools/gen_sjis_messages.py from its list of messages; do not edit.",
             "#pragma once", "", "#include <cstddef>", "#include <cstdint>", "",
             '#include "messages/message.hpp"', "",
             "// clang-format off", "namespace zem {", "", "enum class MessageId : std::uint16_t {"]
    for entry in CATALOGUE:
        lines.append("    %s,  // %s" % (entry[0], entry[3].replace("\n", "\\n")))
    lines += ["};", "", "inline constexpr std::size_t kMessageCount = %d;" % len(CATALOGUE), "",
              "// Each message with the types of its printf arguments: say(msg::Totals, ...) takes",
              "// exactly those (see messages/message.hpp).",
              "namespace msg {", ""]
    for entry in CATALOGUE:
        types = ", ".join(argument_types(entry[0], entry[2]))
        lines.append("inline constexpr Message<%s> %s{MessageId::%s};" % (types, entry[0], entry[0]))
    lines += ["", "}  // namespace msg", "}  // namespace zem", "// clang-format on", ""]
    with open(IDS_FILE, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def table(name, comment, texts):
    lines = ["// %s" % comment, "const MessageTable %s = {{" % name]
    for text in texts:
        lines.append('    "%s",' % literal(text))
    lines.append("}};")
    lines.append("")
    return lines


def write_tables():
    lines = ["// The message catalogue: one table per message form, indexed by MessageId.",
             "// Generated by tools/gen_sjis_messages.py from its list of messages; do not edit.",
             '#include "messages/message_catalogue.hpp"', "", "// clang-format off",
             "namespace zem {", ""]
    lines += table("kShiftJisTexts", "Japanese, as Shift-JIS (code page 932) bytes.",
                   [shift_jis_text(entry).encode("cp932") for entry in CATALOGUE])
    lines += table("kUtf8Texts", "The Japanese text as UTF-8 (its own where Shift-JIS keeps an older line).", [entry[2].encode("utf-8") for entry in CATALOGUE])
    lines += table("kEnglishTexts", "English, ASCII.", [entry[3].encode("ascii") for entry in CATALOGUE])
    lines.append("const std::array<MessageKind, kMessageCount> kMessageKinds = {{")
    for entry in CATALOGUE:
        lines.append("    MessageKind::%s,  // %s" % (KIND_NAMES[entry[1]], entry[0]))
    lines += ["}};", "", "}  // namespace zem", "// clang-format on", ""]
    with open(TABLES_FILE, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def write_symbol_file_texts():
    lines = ["// The Japanese texts of the symbol file, as their exact Shift-JIS (code page 932) bytes.",
             "// The symbol file is Shift-JIS whatever the message form; tools/gen_sjis_messages.py",
             "// regenerates this file from the readable texts.",
             "#pragma once", "", "// clang-format off", "namespace zem::sjis {", ""]
    for name, text in SYMBOL_FILE_TEXTS:
        lines.append("// %s" % text.replace("\n", "\\n"))
        lines.append('inline constexpr char %s[] = "%s";' % (name, literal(text.encode("cp932"))))
        lines.append("")
    lines.append("}  // namespace zem::sjis")
    lines.append("// clang-format on")
    with open(SYMBOL_TEXTS_FILE, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def main():
    if sys.argv[1:] == ["--outputs"]:
        print(" ".join(OUTPUTS))
        return 0
    try:
        check_catalogue()
    except CatalogueError as error:
        print("gen_sjis_messages.py: %s" % error, file=sys.stderr)
        return 1
    write_ids()
    write_tables()
    write_symbol_file_texts()
    return 0


if __name__ == "__main__":
    sys.exit(main())
