// The stored bytes of one opaque run: copied and zero-padded to a multiple of 4. Runs
// of sprite rows are short, so those of up to 32 bytes are moved with a few
// fixed-size (possibly overlapping) copies instead of a library call each.
#pragma once

#include <cstdint>
#include <cstring>

namespace zem {

// Copies `count` bytes from `from` to `to` and returns the next multiple of 4: the
// stored size of the run, whose padding bytes the caller has already zeroed. Reads and
// writes nothing outside the `count` bytes.
inline std::uint32_t copyIntoZeroed(std::uint8_t* to, const std::uint8_t* from, std::uint32_t count) {
    constexpr std::uint32_t kWord = 4;
    constexpr std::uint32_t kDouble = 8;
    constexpr std::uint32_t kVector = 16;
    if (count == 0) {
        return 0;
    }
    if (count < kWord) {
        to[0] = from[0];
        to[count / 2] = from[count / 2];
        to[count - 1] = from[count - 1];
    } else if (count <= kDouble) {
        std::memcpy(to, from, kWord);
        std::memcpy(to + count - kWord, from + count - kWord, kWord);
    } else if (count <= kVector) {
        std::memcpy(to, from, kDouble);
        std::memcpy(to + count - kDouble, from + count - kDouble, kDouble);
    } else if (count <= 2 * kVector) {
        std::memcpy(to, from, kVector);
        std::memcpy(to + count - kVector, from + count - kVector, kVector);
    } else {
        std::memcpy(to, from, count);
    }
    return (count + kWord - 1) & ~(kWord - 1);
}

// Copies `count` bytes from `from` to `to` and zeroes the bytes after them up to the
// next multiple of 4; returns that multiple. Reads and writes nothing outside those.
inline std::uint32_t copyPaddedTo4(std::uint8_t* to, const std::uint8_t* from, std::uint32_t count) {
    constexpr std::uint32_t kWord = 4;
    if (count == 0) {
        return 0;
    }
    const std::uint32_t padded = (count + kWord - 1) & ~(kWord - 1);
    // The last word first: the copy overwrites its leading bytes, the padding stays 0.
    std::memset(to + padded - kWord, 0, kWord);
    return copyIntoZeroed(to, from, count);
}

}  // namespace zem
