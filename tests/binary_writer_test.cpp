// The archive writer: bytes reach the file in the order written across many full
// buffers (each written behind the run while the next fills), around seeks and
// direct writes, and a failed write is reported once the writer finishes.
#include "platform/binary_writer.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "platform/file.hpp"
#include "support/noise.hpp"
#include "support/test_support.hpp"

namespace zem {
namespace {

using test::Bytes;

TEST(BinaryWriter, ManyBuffersSeeksAndDirectWritesKeepTheirOrder) {
    test::TempDir dir;
    const std::string path = (dir / "out.bin").string();
    Bytes expected;
    {
        BinaryWriter out(File::create(path));
        std::uint32_t state = 1;
        // About 10 buffers of pieces of every size the cutter claims, with zero runs
        // and one piece larger than a buffer (written directly) in between.
        for (int piece = 0; expected.size() < 10 * BinaryWriter::kBufferSize; ++piece) {
            const std::size_t size = 1 + (test::nextRandom(state) >> 16) % 3000;
            std::uint8_t* room = out.claim(size);
            ASSERT_NE(room, nullptr);
            for (std::size_t k = 0; k < size; ++k) {
                room[k] = static_cast<std::uint8_t>(piece + k);
                expected.push_back(room[k]);
            }
            if (piece % 97 == 0) {
                out.putZeros(5000);
                expected.insert(expected.end(), 5000, 0);
            }
            if (piece == 500) {
                const Bytes large(BinaryWriter::kBufferSize + 17, 0x5A);
                out.putBytes(large);
                expected.insert(expected.end(), large.begin(), large.end());
            }
        }
        // A header rewritten at the start, then more at the end.
        out.seek(0);
        out.putDword32(0x11223344);
        out.seekEnd();
        out.putWord16(0xBEEF);
        ASSERT_TRUE(out.finish());
        ASSERT_FALSE(out.failed());
    }
    expected[0] = 0x44;
    expected[1] = 0x33;
    expected[2] = 0x22;
    expected[3] = 0x11;
    expected.push_back(0xEF);
    expected.push_back(0xBE);
    EXPECT_EQ(test::readBytes(path), expected);
}

TEST(BinaryWriter, AFailedWriteBehindTheRunIsReported) {
    if (access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "/dev/full is not available";
    }
    BinaryWriter out(File::create("/dev/full"));
    ASSERT_TRUE(out.isOpen());
    for (int buffer = 0; buffer < 4; ++buffer) {
        std::uint8_t* room = out.claim(BinaryWriter::kBufferSize);
        ASSERT_NE(room, nullptr);
        room[0] = 1;
        room[BinaryWriter::kBufferSize - 1] = 2;
    }
    EXPECT_FALSE(out.finish());
    EXPECT_TRUE(out.failed());
}

}  // namespace
}  // namespace zem
