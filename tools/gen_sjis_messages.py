#!/usr/bin/env python3
"""Writes src/platform/sjis_messages.hpp: every Japanese text of zem as Shift-JIS bytes.

Run from the project root after changing a text below; the header is committed so that
building never needs this script or the host's locale data."""
import re

MESSAGES = [
    ("kAssignWithoutColor", "Warning: *Assign文に[r,g,b]指定がありません。無視します。\n"),
    ("kHalftoneInstallFailed", "Warning: ハーフトーンパレットが正しく設定できませんでした。"
                               "*Halftone文を先頭行に移動して、やりなおすべきです。\n"),
    ("kRegistryOverflow", "Warning: 色数が多すぎるので一部おかしな色になります。\n"),
    ("kTooManyColors", "Warning: Too many colors!\n★色が多すぎるので近い色に割り当てました。"
                       "ハーフトーンにする場合は設定ファイルの先頭に *Halftoneを追加して、やりなおしてください。\n"),
    ("kImportCannotRead", "Error: '%s'というファイルが読めません。\n"),
    ("kImportNotArchive", "Error: '%s'はZEMファイルではないのでパレット登録できません。\n"),
    ("kImportIncomplete", "Warning: パレットが正しく登録できませんでした。"
                          "*Palette文はパターンが現れるよりも前に記述してください。。\n"),
    ("kBmpInvalid", "BMPファイルが正しくありません。"),
    ("kBmpUnsupportedColors", "BMPの色数が対象外です。対象は 2,16,256色(ハーフトーン時は1600万色も)に限られます。"),
    ("kBmpCompressed", "圧縮されたBMPは処理できません。"),
    ("kPngNotPng", "PNGファイルではありません。"),
    ("kPngBadCrc", "PNGファイルのCRCが一致しません。"),
    ("kPngTruncated", "PNGファイルが途中で切れています。"),
    ("kPngChunkOrder", "PNGファイルのチャンクの並びが正しくありません。"),
    ("kPngUnsupported", "PNGの色の種類またはビット数が対象外です。"),
    ("kPngTooLarge", "PNGの画像またはチャンクが大きすぎます。"),
    ("kPngInvalid", "PNGファイルが正しくありません。"),
    ("kPngUnavailable", "このビルドはPNGファイルを読めません。"),
    ("kBfntOnly8Bit", "あう! bfntはまだ8bitしか。\n"),
    ("kBfntInvalid", "BFNT+ファイルが正しくありません。"),
    ("kDivCorrected", "<Div補正 %d>"),
    ("kDivRemainder", "<Div余り %d> "),
    ("kColorSummary", "bmp色数=%d, 新規=%+d, total=%d"),
    ("kDoNotEdit", "このファイルは直接書き換えないでください!"),
]


def literal(text):
    out = ""
    for ch in text.encode("cp932"):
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


def main():
    lines = ["// Every Japanese text zem writes, as its exact Shift-JIS (code page 932) bytes.",
             "// The bytes are fixed here so that output never depends on the host's locale data;",
             "// tools/gen_sjis_messages.py regenerates this file from the readable texts.",
             "#pragma once", "", "// clang-format off", "namespace zem::sjis {", ""]
    for name, text in MESSAGES:
        lines.append("// %s" % text.replace("\n", "\\n"))
        lines.append('inline constexpr char %s[] = "%s";' % (name, literal(text)))
        lines.append("")
    lines.append("}  // namespace zem::sjis")
    lines.append("// clang-format on")
    with open("src/platform/sjis_messages.hpp", "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
