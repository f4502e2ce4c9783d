// Text for an HTML page: names from files escaped, binary data as base64.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zemdump {

// A name taken from a file as page text (the page is UTF-8): the five characters HTML
// gives a meaning as character references; a name that is valid UTF-8 keeps its
// characters, one that is valid Shift-JIS (code page 932) is shown in its characters as
// UTF-8; any other byte outside printable ASCII (and every control byte) as \xNN, as
// the listing shows it.
std::string escapeHtml(std::string_view name);

// The bytes in base64 (RFC 4648, with padding).
std::string base64(std::span<const std::uint8_t> bytes);

}  // namespace zemdump
