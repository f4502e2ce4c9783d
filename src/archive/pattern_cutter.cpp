// Placeholder until the pattern cutter lands.
#include "archive/pattern_cutter.hpp"

namespace zem {

bool cutPatterns(RunState&, PatternSource&, const CellGeometry&, const TransparentKey&, bool, bool, std::int32_t,
                 std::string_view) {
    return false;
}

std::uint32_t scanTransparentRuns(const std::uint8_t*, std::uint32_t, std::uint32_t, std::ptrdiff_t,
                                  std::span<RunDescriptor>, std::int32_t, std::int32_t) {
    return 0;
}

void writeRunRows(const std::uint8_t*, std::uint32_t, std::uint32_t, std::ptrdiff_t, std::uint32_t,
                  std::span<const RunDescriptor>, BinaryWriter&) {}

void writePlainRows(const std::uint8_t*, std::uint32_t, std::uint32_t, std::ptrdiff_t, std::uint32_t,
                    BinaryWriter&) {}

}  // namespace zem
