// What the pattern cutter works with besides the image: the shared palette, the
// archive being written, the message sink, the run's counters and memory budget.
#pragma once

#include <cstdint>

namespace zem {

class BinaryWriter;
class ColorRegistry;
class MessageSink;

// Totals the run keeps across its images.
struct RunCounters {
    std::int32_t patternTotal = 0;
    std::int32_t recordBytesTotal = 0;  // bytes of every record written
};

struct CutContext {
    ColorRegistry& registry;
    BinaryWriter& archive;
    MessageSink& messages;
    RunCounters& counters;
    std::uint64_t memoryBudget;  // the largest buffer the cutter may take, in bytes
};

}  // namespace zem
