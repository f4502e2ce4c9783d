// What the pattern cutter works with, for tests below the driver: a message sink over
// the test's writer, the color registry, an archive writer, the run counters and a
// memory budget.
#pragma once

#include <cstdint>

#include "archive/cut_context.hpp"
#include "messages/message_sink.hpp"
#include "palette/color_registry.hpp"
#include "platform/binary_writer.hpp"
#include "platform/byte_block.hpp"
#include "platform/text_writer.hpp"

namespace zem::test {

struct CutParts {
    explicit CutParts(TextWriter& console) : messages(console), registry(&messages) {}
    CutParts(const CutParts&) = delete;
    CutParts& operator=(const CutParts&) = delete;

    MessageSink messages;
    ColorRegistry registry;
    BinaryWriter archive;
    RunCounters counters;
    std::uint64_t memoryBudget = physicalMemoryBytes();

    CutContext context() { return CutContext{registry, archive, messages, counters, memoryBudget}; }
};

}  // namespace zem::test
