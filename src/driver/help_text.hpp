// The texts of «zem --help» and «zem --version».
#pragma once

#include <string>
#include <string_view>

namespace zem {

// The full usage: every option, the outputs and where they go, the exit statuses.
std::string_view helpText();

// "zem <version>" and one line on the build, each ending in a line feed.
std::string versionText();

}  // namespace zem
