// Fuzzes the reading of the names found beside an output: which of them are the
// temporary files of a process for that output. Byte 0 is the length of the output's
// name (taken modulo what follows), then the output's name, then the found name. A name
// taken for a temporary file must be exactly the one its process would have made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/replacing_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t outputLength = rest.empty() ? 0 : data[0] % (rest.size() + 1);
    const std::string_view outputName = rest.substr(0, outputLength);
    const std::string_view foundName = rest.substr(outputLength);
    const std::optional<std::uint64_t> owner = zem::temporaryFileOwner(foundName, outputName);
    if (!owner) {
        return 0;
    }
    // The counter is what follows the owner and its dash, up to ".tmp".
    const std::size_t counterStart = outputName.size() + 2 + std::to_string(*owner).size() + 1;
    const std::string counter(foundName.substr(counterStart, foundName.size() - counterStart - 4));
    const std::string made =
        zem::temporaryFileName(outputName, *owner, static_cast<unsigned>(std::strtoul(counter.c_str(), nullptr, 10)));
    if (*owner == 0 || made != foundName) {
        std::abort();
    }
    return 0;
}
