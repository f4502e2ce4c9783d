// Fuzzes zemdump's reading of a symbol file (C header or Pascal unit) and the escaping
// of every name it finds for the page: a table read from any bytes holds only names
// that begin with "ZEM_", and no escaped name keeps a character HTML gives a meaning.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zemdump/html_text.hpp"
#include "zemdump/symbol_file.hpp"

namespace {

void checkEscaped(const std::string& name) {
    if (!name.starts_with("ZEM_")) {
        std::abort();
    }
    const std::string text = zemdump::escapeHtml(name);
    if (text.find_first_of("<>\"'") != std::string::npos) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zemdump::SymbolTable table;
    std::string error;
    if (!zemdump::parseSymbolFile(text, table, error)) {
        if (error.empty()) {
            std::abort();
        }
        return 0;
    }
    for (const zemdump::PatternSymbol& symbol : table.patterns) {
        checkEscaped(symbol.name);
    }
    for (const zemdump::PaletteSymbol& symbol : table.palette) {
        checkEscaped(symbol.name);
    }
    return 0;
}
