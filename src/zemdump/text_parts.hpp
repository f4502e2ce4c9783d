// Text built from pieces by appending, never by `"literal" + string` (which inserts at
// the front of a temporary, and which g++ 12 misreads as an overlapping copy when it
// optimises).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace zemdump {

inline void appendParts(std::string& out, std::initializer_list<std::string_view> parts) {
    for (const std::string_view part : parts) {
        out.append(part);
    }
}

inline std::string joinParts(std::initializer_list<std::string_view> parts) {
    std::string out;
    appendParts(out, parts);
    return out;
}

}  // namespace zemdump
