// The Japanese texts of the symbol file, as their exact Shift-JIS (code page 932) bytes.
// The symbol file is Shift-JIS whatever the message form; tools/gen_sjis_messages.py
// regenerates this file from the readable texts.
#pragma once

// clang-format off
namespace zem::sjis {

// このファイルは直接書き換えないでください!
inline constexpr char kDoNotEdit[] = "\x82\xb1\x82\xcc\x83t\x83@\x83" "C\x83\x8b\x82\xcd\x92\xbc\x90\xda\x8f\x91\x82\xab\x8a\xb7\x82\xa6\x82\xc8\x82\xa2\x82\xc5\x82\xad\x82\xbe\x82\xb3\x82\xa2!";

}  // namespace zem::sjis
// clang-format on
