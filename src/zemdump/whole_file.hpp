// zemdump's outputs written whole.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zemdump {

// Writes the bytes to a temporary file beside `path` and renames it over `path` once
// complete: the file at `path` is replaced only by all of them and stays as it was
// after a failure. False with `error` set ("cannot write 'PATH'").
bool writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);

// The bytes of a text, for writeWholeFile.
inline std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace zemdump
